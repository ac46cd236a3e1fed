/*
 * Draws an alert as a node: a dimmed screen, a rounded panel, wrapped texts and a row or column of
 * buttons. The create function builds the labels once, and layOut then measures and places
 * everything, and can run again on the same labels. The button boxes that layOut stores are what
 * the touch methods test against, so hits always follow the latest layout. Touches are followed
 * one finger at a time; press only changes the shading, while touchEnded reports the chosen
 * button's index to its caller.
 */
#include "services/AlertPanel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/Journal.h"
#include "director/TSDirector.h"
#include "draw/TSDrawNode.h"
#include "labels/TSLabelTTF.h"
#include "services/AlertView.h"

using namespace tessera;

namespace {

// The panel's measures, in points, as the phone lays its alerts out.
constexpr float kPanelWidth = 270.0f;
constexpr float kScreenMargin = 16.0f; // at least, between the panel and the screen's edges
constexpr float kSidePadding = 16.0f;
constexpr float kTopPadding = 20.0f;
constexpr float kTextGap = 4.0f; // between the title and the message
constexpr float kBottomPadding = 20.0f;
constexpr float kButtonHeight = 44.0f;
constexpr float kButtonPadding = 8.0f; // beside a button's title
constexpr float kCornerRadius = 12.0f;
constexpr int kCornerSegments = 6;
// Separators are centred on the boundary they mark, so half of this thickness lies on each side.
constexpr float kHairline = 0.5f;
// The smallest share of their size that texts are set in to fit the screen.
constexpr float kSmallestTextScale = 0.5f;

constexpr float kTitleSize = 17.0f;
constexpr float kMessageSize = 13.0f;
constexpr float kButtonSize = 17.0f;
const char* const kFont = "Helvetica";

// Colours, premultiplied as the draw node blends them.
constexpr tsColorRGBAF kDim = {0.0f, 0.0f, 0.0f, 0.4f};
constexpr tsColorRGBAF kPanel = {0.97f, 0.97f, 0.97f, 1.0f};
constexpr tsColorRGBAF kSeparator = {0.78f, 0.78f, 0.8f, 1.0f};
constexpr tsColorRGBAF kPressed = {0.85f, 0.85f, 0.87f, 1.0f};
constexpr tsColorRGBAF kNoBorder = {0.0f, 0.0f, 0.0f, 0.0f};
constexpr tsColorRGB8 kTextColour = {0, 0, 0};
constexpr tsColorRGB8 kButtonColour = {0, 122, 255};

/** The corners of a box that are rounded. */
enum Corners : unsigned {
    kBottomLeft = 1,
    kBottomRight = 2,
    kTopRight = 4,
    kTopLeft = 8,
    kAllCorners = 15,
};

/** A filled box with the corners asked for rounded (a convex outline, counter-clockwise). */
void addRoundedBox(TSDrawNode* node, const Rect& box, unsigned corners, const tsColorRGBAF& colour)
{
    // Limited to half the shorter side so that neighbouring arcs cannot overlap: a box 10 points
    // high gets a radius of 5 instead of 12.
    const float radius = std::min(kCornerRadius, std::min(box.size.width, box.size.height) / 2);
    struct Corner {
        unsigned bit;
        float x, y;      // the corner of the box
        float cx, cy;    // its arc's centre, inwards from the corner
        float fromAngle; // where the arc starts, going counter-clockwise
    };
    const float pi = 3.14159265f;
    // Listed counter-clockwise from the bottom left, with y pointing up. Each arc begins where the
    // outline arrives at the corner: the bottom-left one runs from pi, on the left edge, to 1.5
    // pi, on the bottom edge.
    const Corner all[4] = {
        {kBottomLeft, box.getMinX(), box.getMinY(), box.getMinX() + radius, box.getMinY() + radius, pi},
        {kBottomRight, box.getMaxX(), box.getMinY(), box.getMaxX() - radius, box.getMinY() + radius, 1.5f * pi},
        {kTopRight, box.getMaxX(), box.getMaxY(), box.getMaxX() - radius, box.getMaxY() - radius, 0.0f},
        {kTopLeft, box.getMinX(), box.getMaxY(), box.getMinX() + radius, box.getMaxY() - radius, 0.5f * pi},
    };
    // Room for the largest outline, four rounded corners of seven points each, 28 in all.
    TSPoint points[4 * (kCornerSegments + 1)];
    unsigned count = 0;
    for (const Corner& corner : all) {
        // A square corner adds a single point, so a box with one rounded corner has 7 + 3 = 10
        // points.
        if (!(corners & corner.bit) || radius <= 0.0f) {
            points[count++] = TSPoint(corner.x, corner.y);
            continue;
        }
        // Both ends of the arc are included, as the straight edges are formed by joining one
        // corner's last point to the next corner's first.
        for (int i = 0; i <= kCornerSegments; ++i) {
            const float angle = corner.fromAngle + 0.5f * pi * static_cast<float>(i) / kCornerSegments;
            points[count++] = TSPoint(corner.cx + radius * std::cos(angle), corner.cy + radius * std::sin(angle));
        }
    }
    node->drawPolygon(points, count, colour, 0.0f, kNoBorder);
}

void addBox(TSDrawNode* node, const Rect& box, const tsColorRGBAF& colour)
{
    const TSPoint points[4] = {TSPoint(box.getMinX(), box.getMinY()), TSPoint(box.getMaxX(), box.getMinY()),
                               TSPoint(box.getMaxX(), box.getMaxY()), TSPoint(box.getMinX(), box.getMaxY())};
    node->drawPolygon(points, 4, colour, 0.0f, kNoBorder);
}

TSLabelTTF* makeLabel(const std::string& text, float size, const tsColorRGB8& colour)
{
    // Button titles keep these zero dimensions; only the title and the message are later given a
    // width to wrap to, in layOut.
    TSLabelTTF* label = TSLabelTTF::create(text.c_str(), kFont, size, TSSize(0.0f, 0.0f), kTextHAlignmentCenter,
                                           kTextVAlignmentTop);
    if (label)
        label->setColor(colour);
    return label;
}

/** The label's height as drawn at the scale given. */
float heightOf(TSLabelTTF* label, float scale)
{
    // A missing text counts as zero height, so layOut can add up both texts without testing for
    // them.
    return label ? label->getContentSize().height * scale : 0.0f;
}

} // namespace

AlertPanel* AlertPanel::create(const AlertView& alert)
{
    auto* panel = new AlertPanel();
    if (!panel->initWithAlert(alert)) {
        // Gives up the reference held since new. On success autorelease takes that reference over,
        // so a caller that wants to keep the panel must retain it or add it to a parent.
        panel->release();
        return nullptr;
    }
    panel->autorelease();
    panel->layOut();
    return panel;
}

AlertPanel::~AlertPanel() = default;

bool AlertPanel::initWithAlert(const AlertView& alert)
{
    if (!TSNode::init())
        return false;
    m_alertId = alert.getId();
    m_cancelIndex = alert.getCancelButtonIndex();
    m_shapes = TSDrawNode::create();
    m_shade = TSDrawNode::create();
    if (!m_shapes || !m_shade)
        return false;
    // The shade lies above the panel's shapes and below the labels, which are added at 2, so a
    // pressed button darkens without hiding its title.
    addChild(m_shapes, 0);
    addChild(m_shade, 1);
    // An empty text gets no label, and its null pointer is how layOut knows to leave out its
    // space; a label that could not be made fails the whole panel.
    if (!alert.getTitle().empty() && !(m_title = makeLabel(alert.getTitle(), kTitleSize, kTextColour)))
        return false;
    if (!alert.getMessage().empty() && !(m_message = makeLabel(alert.getMessage(), kMessageSize, kTextColour)))
        return false;
    for (TSLabelTTF* text : {m_title, m_message})
        if (text) {
            // Anchored at the middle of the top edge, so layOut can stack the texts downwards by
            // their tops.
            text->setAnchorPoint(TSPoint(0.5f, 1.0f));
            addChild(text, 2);
        }
    for (int i = 0; i < alert.getNumberOfButtons(); ++i) {
        TSLabelTTF* title = makeLabel(alert.getButtonTitle(i), kButtonSize, kButtonColour);
        if (!title)
            return false;
        addChild(title, 2);
        m_buttonTitles.push_back(title);
    }
    // One box for each title under the same index; layOut fills them in.
    m_buttonBoxes.resize(m_buttonTitles.size());
    return true;
}

void AlertPanel::layOut()
{
    TSDirector* director = TSDirector::sharedDirector();
    const TSPoint origin = director->getVisibleOrigin();
    const TSSize visible = director->getVisibleSize();
    const Rect screen(origin.x, origin.y, visible.width, visible.height);

    // On a screen 320 points wide this gives the full 270; on one of 280 it gives 248, which keeps
    // 16 points free on either side. The lower bound keeps the width positive on tiny screens.
    const float width = std::max(1.0f, std::min(kPanelWidth, visible.width - 2 * kScreenMargin));
    const float inner = std::max(1.0f, width - 2 * kSidePadding);
    for (TSLabelTTF* text : {m_title, m_message})
        if (text)
            text->setDimensions(TSSize(inner, 0.0f));

    // Two buttons side by side, any other number one above the other.
    const size_t buttons = m_buttonTitles.size();
    const size_t rows = buttons == 2 ? 1 : buttons;
    const float buttonsHeight = static_cast<float>(rows) * kButtonHeight;
    const float gap = m_title && m_message ? kTextGap : 0.0f;
    // The paddings belong to the text area, so a panel with neither title nor message consists of
    // its buttons alone.
    const float pads = m_title || m_message ? kTopPadding + kBottomPadding : 0.0f;
    // Texts taller than the screen leaves them are set in a smaller size,
    // still wrapped to the panel's width; at the smallest, drawn smaller.
    const float textRoom = std::max(1.0f, visible.height - 2 * kScreenMargin - buttonsHeight - pads - gap);
    float fontScale = 1.0f;
    // Sets the font sizes as well as measuring, and needs the wrap width set above. The first
    // call, at scale 1, also restores texts that an earlier layout had shrunk.
    const auto textHeight = [this, &fontScale] {
        if (m_title)
            m_title->setFontSize(kTitleSize * fontScale);
        if (m_message)
            m_message->setFontSize(kMessageSize * fontScale);
        return heightOf(m_title, 1.0f) + heightOf(m_message, 1.0f);
    };
    float tall = textHeight();
    // With 200 points of room and texts 300 high, the next scale is sqrt(200 / 300), about 0.82.
    // The 0.95 factor makes each pass shrink noticeably even when the overflow is slight, and the
    // count bounds the work of measuring again.
    for (int tries = 0; tall > textRoom && fontScale > kSmallestTextScale && tries < 8; ++tries) {
        // A text's height goes about as its size squared: it takes fewer, lower lines.
        fontScale = std::max(kSmallestTextScale, fontScale * std::min(0.95f, std::sqrt(textRoom / tall)));
        tall = textHeight();
    }
    // Whatever overflow is left is taken up by scaling the labels: 250 points of text in a room of
    // 200 are drawn at 0.8.
    const float textScale = tall > textRoom ? textRoom / tall : 1.0f;
    const float height = pads + gap + textScale * tall + buttonsHeight;

    // The origin is rounded to whole points: a panel 270 wide on a screen 375 wide starts at 53
    // rather than 52.5.
    m_box = Rect(std::round(screen.getMinX() + (visible.width - width) / 2),
                 std::round(screen.getMinY() + (visible.height - height) / 2), width, height);
    const float centreX = m_box.getMinX() + width / 2;
    float top = m_box.getMaxY() - kTopPadding;
    for (TSLabelTTF* text : {m_title, m_message}) {
        if (!text)
            continue;
        text->setScale(textScale);
        text->setPosition(TSPoint(centreX, top));
        // The gap is nonzero only when both texts exist, so a lone title or message is not pushed
        // out of place.
        top -= heightOf(text, textScale) + gap;
    }

    // The buttons: the cancel button on the left of two, else the last of the column.
    std::vector<int> order;
    // With three buttons and cancel index 0 the order becomes 1, 2, 0, which puts cancel at the
    // bottom; with two buttons and cancel index 1 it becomes 1, 0, which puts it on the left.
    for (int i = 0; i < static_cast<int>(buttons); ++i)
        if (i != m_cancelIndex)
            order.push_back(i);
    if (m_cancelIndex >= 0)
        order.insert(buttons == 2 ? order.begin() : order.end(), m_cancelIndex);
    const float columnWidth = buttons == 2 ? width / 2 : width;
    for (size_t slot = 0; slot < order.size(); ++slot) {
        const float x = m_box.getMinX() + (buttons == 2 ? static_cast<float>(slot) * columnWidth : 0.0f);
        const size_t row = buttons == 2 ? 0 : slot;
        // Slot 0 is the top row: three rows start at 88, 44 and 0 points above the panel's bottom.
        const float y = m_box.getMinY() + static_cast<float>(rows - 1 - row) * kButtonHeight;
        const int index = order[slot];
        // Stored by the alert's button index, not by slot, so that buttonAt gives the alert's own
        // index whatever the display order.
        m_buttonBoxes[static_cast<size_t>(index)] = Rect(x, y, columnWidth, kButtonHeight);
        TSLabelTTF* title = m_buttonTitles[static_cast<size_t>(index)];
        const float titleWidth = title->getContentSize().width;
        const float room = columnWidth - 2 * kButtonPadding;
        // Titles are only ever shrunk: half of a 270-point panel leaves 119 points, so a title 170
        // wide is drawn at 0.7.
        title->setScale(titleWidth > room && titleWidth > 0.0f ? room / titleWidth : 1.0f);
        title->setPosition(TSPoint(x + columnWidth / 2, y + kButtonHeight / 2));
    }

    // The dimmed screen, the panel and the hairlines between its parts.
    m_shapes->clear();
    addBox(m_shapes, screen, kDim);
    addRoundedBox(m_shapes, m_box, kAllCorners, kPanel);
    if (buttons > 0)
        addBox(m_shapes, Rect(m_box.getMinX(), m_box.getMinY() + buttonsHeight - kHairline / 2, width, kHairline),
               kSeparator);
    // Draws the lines between stacked buttons only; two buttons share one row and get the vertical
    // line below instead.
    for (size_t row = 1; row < rows; ++row)
        addBox(m_shapes,
               Rect(m_box.getMinX(), m_box.getMinY() + static_cast<float>(row) * kButtonHeight - kHairline / 2,
                    width, kHairline),
               kSeparator);
    if (buttons == 2)
        addBox(m_shapes, Rect(centreX - kHairline / 2, m_box.getMinY(), kHairline, kButtonHeight), kSeparator);
    const int pressed = m_pressed;
    // press returns early when the button is unchanged, so the state is reset first to have the
    // shade redrawn at the button's new box.
    m_pressed = -1;
    press(pressed);
    journalLayout();
}

int AlertPanel::buttonAt(const TSPoint& point) const
{
    // The point must be in the coordinates layOut used, which start at the director's visible
    // origin. A result of -1 means no button.
    for (size_t i = 0; i < m_buttonBoxes.size(); ++i)
        if (m_buttonBoxes[i].containsPoint(point))
            return static_cast<int>(i);
    return -1;
}

void AlertPanel::press(int button)
{
    if (button == m_pressed)
        return;
    m_pressed = button;
    m_shade->clear();
    if (button < 0)
        return;
    // The shade keeps within the panel's rounded corners.
    const Rect& box = m_buttonBoxes[static_cast<size_t>(button)];
    unsigned corners = 0;
    // Only corners shared with the panel are rounded: the left of two buttons gets the bottom
    // left, the last of a column both bottom ones, and a button higher up none.
    if (box.getMinY() <= m_box.getMinY()) {
        if (box.getMinX() <= m_box.getMinX())
            corners |= kBottomLeft;
        if (box.getMaxX() >= m_box.getMaxX())
            corners |= kBottomRight;
    }
    // Stops half a hairline short of the top, so the separator above the button stays visible.
    addRoundedBox(m_shade, Rect(box.getMinX(), box.getMinY(), box.size.width, box.size.height - kHairline / 2),
                  corners, kPressed);
}

void AlertPanel::touchBegan(int touchId, const TSPoint& point)
{
    // The first finger holds the panel until it ends or is cancelled, even if it came down outside
    // the buttons; other fingers are ignored meanwhile.
    if (m_touchId >= 0)
        return;
    m_touchId = touchId;
    m_touchButton = buttonAt(point);
    press(m_touchButton);
}

void AlertPanel::touchMoved(int touchId, const TSPoint& point)
{
    if (touchId != m_touchId || m_touchButton < 0)
        return;
    // Sliding off the button removes its shade and sliding back restores it; another button under
    // the finger is not lit.
    press(buttonAt(point) == m_touchButton ? m_touchButton : -1);
}

int AlertPanel::touchEnded(int touchId, const TSPoint& point)
{
    if (touchId != m_touchId)
        return -1;
    // A choice needs the finger to lift on the button where it came down. It is worked out before
    // touchCancelled, which clears m_touchButton.
    const int chosen = m_touchButton >= 0 && buttonAt(point) == m_touchButton ? m_touchButton : -1;
    touchCancelled(touchId);
    return chosen;
}

void AlertPanel::touchCancelled(int touchId)
{
    if (touchId != m_touchId)
        return;
    m_touchId = -1;
    m_touchButton = -1;
    press(-1);
}

void AlertPanel::journalLayout() const
{
    char text[128];
    std::snprintf(text, sizeof text, "%.1f,%.1f,%.1f,%.1f", m_box.getMinX(), m_box.getMinY(), m_box.getMaxX(),
                  m_box.getMaxY());
    // Copied out because the buffer is used again for the buttons.
    const std::string box = text;
    std::string buttons;
    for (size_t i = 0; i < m_buttonBoxes.size(); ++i) {
        const Rect& button = m_buttonBoxes[i];
        // Writes each button's index and rounded centre: boxes 135 by 44 at x 53 and 188, y 200,
        // give "0@121,222;1@256,222" when button 0 is on the left.
        std::snprintf(text, sizeof text, "%s%zu@%ld,%ld", i == 0 ? "" : ";", i,
                      std::lround(button.getMinX() + button.size.width / 2),
                      std::lround(button.getMinY() + button.size.height / 2));
        buttons += text;
    }
    Journal::sharedJournal()->write("alert", "panel", {{"id", m_alertId}, {"box", box}, {"buttons", buttons}});
}
