#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "TextureTestFixture.h"
#include "director/TSDirector.h"
#include "draw/TSDrawNode.h"
#include "scene/TSLayer.h"
#include "shaders/TSGLProgram.h"
#include "shaders/tsGLStateCache.h"
#include "shaders/tsShaders.h"
#include "sprites/TSSprite.h"
#include "sprites/TSSpriteBatchNode.h"
#include "sprites/TSSpriteFrame.h"
#include "textures/TSImage.h"
#include "textures/TSTexture2D.h"
#include "textures/TSTextureCache.h"

using namespace tessera;
using namespace tessera_test;

namespace {

// quadrants_16x16.png, rows from the top: top-left red, top-right green,
// bottom-left blue, bottom-right yellow.
const Pixel kRed{255, 0, 0, 255};
const Pixel kGreen{0, 255, 0, 255};
const Pixel kBlue{0, 0, 255, 255};
const Pixel kYellow{255, 255, 0, 255};
const Pixel kBlack{0, 0, 0, 255};

class Sprite : public TextureTestFixture {
protected:
    TSSprite* quadrants()
    {
        TSSprite* sprite = TSSprite::create(texturePath("quadrants_16x16.png").c_str());
        EXPECT_NE(nullptr, sprite);
        return sprite;
    }

    /** Draws `sprite` on a cleared frame. */
    void drawAlone(TSSprite* sprite)
    {
        clear(0, 0, 0);
        sprite->visit();
    }

    /** Colours at the centres of the four `side` x `side` screen quadrants around (cx, cy). */
    ::testing::AssertionResult quadrantsAre(int cx, int cy, Pixel topLeft, Pixel topRight, Pixel bottomLeft,
                                            Pixel bottomRight, int side = 32)
    {
        const int d = side / 2;
        const struct {
            int x, y;
            Pixel want;
        } probes[] = {{cx - d, cy + d, topLeft},
                      {cx + d, cy + d, topRight},
                      {cx - d, cy - d, bottomLeft},
                      {cx + d, cy - d, bottomRight}};
        for (const auto& p : probes) {
            auto result = rgbAt(p.x, p.y, p.want);
            if (!result)
                return result;
        }
        return ::testing::AssertionSuccess();
    }
};

} // namespace

TEST_F(Sprite, PlacementRotationAndFlips)
{
    TSSprite* sprite = quadrants();
    ASSERT_NE(nullptr, sprite);
    EXPECT_TRUE(sprite->getContentSize().equals(TSSize(16, 16)));
    sprite->setPosition(TSPoint(200, 300));
    sprite->setScale(4); // 64 x 64 pixels around the centre (anchor 0.5, 0.5)

    drawAlone(sprite);
    EXPECT_TRUE(quadrantsAre(200, 300, kRed, kGreen, kBlue, kYellow));
    EXPECT_TRUE(rgbAt(200 - 34, 300, kBlack));
    EXPECT_TRUE(rgbAt(200 + 34, 300, kBlack));
    EXPECT_TRUE(rgbAt(200, 300 + 34, kBlack));

    // Angles are clockwise on screen: the top-left quadrant moves to the top right.
    sprite->setRotation(90);
    drawAlone(sprite);
    EXPECT_TRUE(quadrantsAre(200, 300, kBlue, kRed, kYellow, kGreen));
    sprite->setRotation(0);

    sprite->setFlipX(true);
    drawAlone(sprite);
    EXPECT_TRUE(quadrantsAre(200, 300, kGreen, kRed, kYellow, kBlue));
    sprite->setFlipX(false);
    sprite->setFlipY(true);
    drawAlone(sprite);
    EXPECT_TRUE(quadrantsAre(200, 300, kBlue, kYellow, kRed, kGreen));
    sprite->setFlipY(false);

    // Anchor (0, 0): the sprite's lower-left corner sits at the position.
    sprite->setAnchorPoint(TSPoint(0, 0));
    drawAlone(sprite);
    EXPECT_TRUE(quadrantsAre(232, 332, kRed, kGreen, kBlue, kYellow));
    EXPECT_TRUE(rgbAt(198, 310, kBlack));
    EXPECT_TRUE(rgbAt(202, 302, kBlue));
    // Scale per axis: 2 wide, 4 high.
    sprite->setScaleX(2);
    drawAlone(sprite);
    EXPECT_TRUE(rgbAt(200 + 40, 300 + 10, kBlack));
    EXPECT_TRUE(rgbAt(200 + 24, 300 + 10, kYellow));
}

TEST_F(Sprite, TextureRectsAndRotatedRectsMapTheRightTexels)
{
    TSTexture2D* texture =
        TSTextureCache::sharedTextureCache()->addImage(texturePath("quadrants_16x16.png").c_str());
    ASSERT_NE(nullptr, texture);
    TSSprite* sprite = TSSprite::createWithTexture(texture);
    sprite->setPosition(TSPoint(200, 300));
    sprite->setScale(4);

    // Rect (8, 0, 8, 8): the top-right quadrant only (rect y counts from the image top).
    sprite->setTextureRect(Rect(8, 0, 8, 8));
    EXPECT_TRUE(sprite->getContentSize().equals(TSSize(8, 8)));
    drawAlone(sprite);
    EXPECT_TRUE(rgbAt(190, 290, kGreen));
    EXPECT_TRUE(rgbAt(210, 310, kGreen));
    EXPECT_TRUE(rgbAt(200 - 20, 300, kBlack));

    // A rotated rect (0, 0, 16, 8): stored with its width along the texture's
    // y axis, so it covers the left column (red over blue) and shows it turned:
    // red on the sprite's left, blue on its right.
    sprite->setTextureRect(Rect(0, 0, 16, 8), true, TSSize(16, 8));
    EXPECT_TRUE(sprite->isTextureRectRotated());
    drawAlone(sprite);
    EXPECT_TRUE(rgbAt(200 - 16, 300 - 8, kRed));
    EXPECT_TRUE(rgbAt(200 - 16, 300 + 8, kRed));
    EXPECT_TRUE(rgbAt(200 + 16, 300 - 8, kBlue));
    EXPECT_TRUE(rgbAt(200 + 16, 300 + 8, kBlue));
    EXPECT_TRUE(rgbAt(200, 300 + 20, kBlack));

    // Flipping a rotated rect: flipX swaps its top and bottom texture coordinates.
    sprite->setFlipX(true);
    drawAlone(sprite);
    EXPECT_TRUE(rgbAt(200 - 16, 300, kBlue));
    EXPECT_TRUE(rgbAt(200 + 16, 300, kRed));
}

TEST_F(Sprite, ColourAndOpacityFollowPremultipliedAlpha)
{
    TSSprite* sprite = quadrants();
    ASSERT_NE(nullptr, sprite);
    // The PNG has an alpha channel: premultiplied, blend (ONE, ONE_MINUS_SRC_ALPHA).
    EXPECT_TRUE(sprite->isOpacityModifyRGB());
    EXPECT_EQ(static_cast<GLenum>(GL_ONE), sprite->getBlendFunc().src);
    EXPECT_EQ(static_cast<GLenum>(GL_ONE_MINUS_SRC_ALPHA), sprite->getBlendFunc().dst);

    sprite->setColor(tsColorRGB8{255, 128, 0});
    sprite->setOpacity(128);
    const tsColorRGBA8 corner = sprite->getQuad().bl.colors;
    EXPECT_EQ(128, corner.r);
    EXPECT_EQ(64, corner.g);
    EXPECT_EQ(0, corner.b);
    EXPECT_EQ(128, corner.a);

    sprite->setPosition(TSPoint(200, 300));
    sprite->setScale(4);
    clear(0, 0, 1);
    sprite->visit();
    // Over blue: texel x colour, plus blue x (1 - 128/255).
    EXPECT_TRUE(rgbAt(200 - 16, 300 + 16, {128, 0, 127, 255}));  // red texel
    EXPECT_TRUE(rgbAt(200 + 16, 300 - 16, {128, 64, 127, 255})); // yellow texel

    sprite->setOpacityModifyRGB(false);
    const tsColorRGBA8 straight = sprite->getQuad().bl.colors;
    EXPECT_EQ(255, straight.r);
    EXPECT_EQ(128, straight.g);
    EXPECT_EQ(128, straight.a);
}

TEST_F(Sprite, BlendPairFollowsTheTexture)
{
    // The same half-transparent white, premultiplied (PNG) and straight (WebP),
    // gives the same pixels over blue because the blend pair follows the texture.
    TSTextureCache* cache = TSTextureCache::sharedTextureCache();
    TSTexture2D* premultiplied = cache->addImage(texturePath("white_half_8x8.png").c_str());
    TSImage* image = new TSImage();
    ASSERT_TRUE(image->initWithImageFile(texturePath("rgba_4x2.webp").c_str(), kImageFormatWEBP));
    TSTexture2D* straight = cache->addImage(image, "straight");
    image->release();
    ASSERT_NE(nullptr, premultiplied);
    ASSERT_NE(nullptr, straight);

    TSSprite* sprite = TSSprite::createWithTexture(premultiplied);
    sprite->setPosition(TSPoint(200, 300));
    sprite->setScale(4);
    clear(0, 0, 1);
    sprite->visit();
    EXPECT_TRUE(rgbAt(200, 300, {128, 128, 255, 255}));

    straight->setAliasTexParameters(); // one texel, no filtering with its neighbours
    sprite->setTexture(straight);
    EXPECT_EQ(static_cast<GLenum>(GL_SRC_ALPHA), sprite->getBlendFunc().src);
    EXPECT_FALSE(sprite->isOpacityModifyRGB());
    // Texel (255, 128, 0, 128) of the WebP picture's second row, first column.
    sprite->setTextureRect(Rect(0, 1, 1, 1));
    sprite->setScale(16);
    clear(0, 0, 1);
    sprite->visit();
    EXPECT_TRUE(rgbAt(200, 300, {128, 64, 127, 255}));

    // Setting the same texture again changes nothing.
    sprite->setBlendFunc(_tsBlendFunc{GL_ONE, GL_ZERO});
    sprite->setTexture(straight);
    EXPECT_EQ(static_cast<GLenum>(GL_ONE), sprite->getBlendFunc().src);
}

TEST_F(Sprite, EachSelfDrawnSpriteIsOneDrawCall)
{
    TSNode* parent = TSNode::create();
    for (int i = 0; i < 3; ++i) {
        TSSprite* sprite = quadrants();
        sprite->setPosition(TSPoint(50.0f + 40 * i, 50));
        parent->addChild(sprite);
    }
    const unsigned int before = tsDrawCallCounter;
    parent->visit();
    EXPECT_EQ(before + 3, tsDrawCallCounter);
    EXPECT_EQ(GL_NO_ERROR, glGetError());
}

namespace {

/**
 * The sprite's own shaders as a program of the caller's: a sprite drawing
 * with it passes its corners and the full model-view-projection matrix to GL,
 * as it does for any program the engine does not know.
 */
TSGLProgram* callersSpriteProgram()
{
    TSGLProgram* program = new TSGLProgram();
    program->initWithShaderSources(tsPositionTextureColor_vert, tsPositionTextureColor_frag);
    program->addAttribute(kTSAttributeNamePosition, kVertexAttribPosition);
    program->addAttribute(kTSAttributeNameColor, kVertexAttribColor);
    program->addAttribute(kTSAttributeNameTexCoord, kVertexAttribTexCoords);
    program->link();
    program->updateUniforms();
    program->autorelease();
    return program;
}

} // namespace

// A built-in program gets the corners already in eye space, a caller's
// program the corners as they are and the whole matrix: both draw the same
// pixels, whatever the transform.
TEST_F(Sprite, CornersInEyeSpaceDrawTheSamePixels)
{
    struct Case {
        const char* name;
        TSPoint position;
        float scaleX, scaleY, rotation, skewX;
        float parentRotation;
    };
    const Case cases[] = {
        {"placed", TSPoint(100, 120), 1, 1, 0, 0, 0},
        {"fractional", TSPoint(100.37f, 120.81f), 1, 1, 0, 0, 0},
        {"scaled", TSPoint(150, 150), 3.5f, 2.25f, 0, 0, 0},
        {"rotated", TSPoint(150, 150), 3, 3, 33, 0, 0},
        {"skewed", TSPoint(150, 150), 2, 2, 0, 20, 0},
        {"inside a rotated parent", TSPoint(40, 10), 2, 3, -15, 0, 25},
    };
    TSGLProgram* callers = callersSpriteProgram();
    ASSERT_FALSE(callers->usesPositionOnlyThroughMVP());
    for (const Case& c : cases) {
        TSNode* parent = TSNode::create();
        parent->setPosition(TSPoint(60, 80));
        parent->setRotation(c.parentRotation);
        TSSprite* sprite = quadrants();
        ASSERT_NE(nullptr, sprite);
        ASSERT_TRUE(sprite->getShaderProgram()->usesPositionOnlyThroughMVP());
        sprite->setPosition(c.position);
        sprite->setScaleX(c.scaleX);
        sprite->setScaleY(c.scaleY);
        sprite->setRotation(c.rotation);
        sprite->setSkewX(c.skewX);
        parent->addChild(sprite);

        clear(0, 0, 0);
        parent->visit();
        const std::vector<uint8_t> eyeSpace = readPixels(0, 0, 400, 400);
        sprite->setShaderProgram(callers);
        clear(0, 0, 0);
        parent->visit();
        const std::vector<uint8_t> whole = readPixels(0, 0, 400, 400);

        size_t lit = 0, differing = 0;
        for (size_t i = 0; i < whole.size(); i += 4) {
            lit += whole[i] || whole[i + 1] || whole[i + 2];
            differing += std::memcmp(&whole[i], &eyeSpace[i], 4) != 0;
        }
        EXPECT_GT(lit, 200u) << c.name;
        EXPECT_EQ(0u, differing) << c.name;
    }
}

// Sprites drawn between other draw paths (a colour layer, a batch node, a
// sprite with a program of the caller's, a draw node) read their own corners, not the
// vertices the path before them left behind.
TEST_F(Sprite, SpritesBetweenOtherDrawPathsShowTheirOwnCorners)
{
    TSTexture2D* texture =
        TSTextureCache::sharedTextureCache()->addImage(texturePath("quadrants_16x16.png").c_str());
    ASSERT_NE(nullptr, texture);
    TSNode* parent = TSNode::create();
    int x = 40;
    auto addSprite = [&](TSNode* to) {
        TSSprite* sprite = TSSprite::createWithTexture(texture);
        sprite->setScale(2); // 32 x 32 around its position
        sprite->setPosition(TSPoint(static_cast<float>(x), 100));
        to->addChild(sprite);
        x += 60;
        return sprite;
    };
    std::vector<int> plain;
    plain.push_back(x);
    addSprite(parent);
    TSLayerColor* layer = new TSLayerColor();
    ASSERT_TRUE(layer->initWithColor(tsColorRGBA8{255, 255, 255, 255}, 20, 20));
    layer->autorelease();
    layer->setPosition(TSPoint(static_cast<float>(x - 10), 90));
    parent->addChild(layer);
    const int layerX = x;
    x += 60;
    plain.push_back(x);
    addSprite(parent);
    TSSpriteBatchNode* batch = TSSpriteBatchNode::createWithTexture(texture, 4);
    parent->addChild(batch);
    const int batchedX = x;
    addSprite(batch);
    plain.push_back(x);
    addSprite(parent);
    const int callersX = x;
    addSprite(parent)->setShaderProgram(callersSpriteProgram());
    plain.push_back(x);
    addSprite(parent);
    // A draw node keeps its vertices in a buffer object of its own.
    TSDrawNode* shapes = TSDrawNode::create();
    const TSPoint square[4] = {TSPoint(static_cast<float>(x - 10), 90), TSPoint(static_cast<float>(x + 10), 90),
                               TSPoint(static_cast<float>(x + 10), 110), TSPoint(static_cast<float>(x - 10), 110)};
    shapes->drawPolygon(square, 4, tsColorRGBAF{1, 1, 1, 1}, 0, tsColorRGBAF{0, 0, 0, 0});
    parent->addChild(shapes);
    const int shapesX = x;
    x += 60;
    plain.push_back(x);
    addSprite(parent);

    clear(0, 0, 0);
    const unsigned int before = tsDrawCallCounter;
    parent->visit();
    // Five plain sprites, the layer, the batch, the caller's sprite, the draw node.
    EXPECT_EQ(before + 9, tsDrawCallCounter);
    EXPECT_TRUE(rgbAt(shapesX, 100, {255, 255, 255, 255}));
    for (int cx : plain)
        EXPECT_TRUE(quadrantsAre(cx, 100, kRed, kGreen, kBlue, kYellow, 16)) << "plain sprite at " << cx;
    EXPECT_TRUE(quadrantsAre(batchedX, 100, kRed, kGreen, kBlue, kYellow, 16));
    EXPECT_TRUE(quadrantsAre(callersX, 100, kRed, kGreen, kBlue, kYellow, 16));
    EXPECT_TRUE(rgbAt(layerX, 100, {255, 255, 255, 255}));
    EXPECT_TRUE(rgbAt(layerX, 100 + 14, kBlack));
}

TEST_F(Sprite, DefaultSpriteShowsTheWhiteTexture)
{
    TSSprite* sprite = TSSprite::create();
    ASSERT_NE(nullptr, sprite);
    EXPECT_TRUE(sprite->getContentSize().equals(TSSize(0, 0)));
    TSTexture2D* white = TSTextureCache::sharedTextureCache()->textureForKey("ts_2x2_white_image");
    ASSERT_NE(nullptr, white);
    EXPECT_EQ(white, sprite->getTexture());
    TSSprite* other = TSSprite::create();
    EXPECT_EQ(white, other->getTexture());

    sprite->setTextureRect(Rect(0, 0, 20, 10));
    sprite->setColor(tsColorRGB8{0, 200, 100});
    sprite->setPosition(TSPoint(100, 100));
    drawAlone(sprite);
    EXPECT_TRUE(rgbAt(100, 100, {0, 200, 100, 255}));
    EXPECT_TRUE(rgbAt(108, 103, {0, 200, 100, 255}));
    EXPECT_TRUE(rgbAt(100, 108, kBlack));

    // setTexture(null) on a self-drawn sprite installs the white texture again.
    TSSprite* textured = quadrants();
    textured->setTexture(nullptr);
    EXPECT_EQ(white, textured->getTexture());

    // Once the cache forgets the white texture, the next empty sprite makes
    // and caches a new one (the old one lives on in the sprites holding it).
    TSTextureCache::sharedTextureCache()->removeTextureForKey("ts_2x2_white_image");
    EXPECT_EQ(nullptr, TSTextureCache::sharedTextureCache()->textureForKey("ts_2x2_white_image"));
    TSSprite* fresh = TSSprite::create();
    TSTexture2D* again = TSTextureCache::sharedTextureCache()->textureForKey("ts_2x2_white_image");
    ASSERT_NE(nullptr, again);
    EXPECT_NE(white, again);
    EXPECT_EQ(again, fresh->getTexture());
    EXPECT_EQ(again, TSSprite::create()->getTexture());
}

TEST_F(Sprite, MissingImagesAndFramesGiveNull)
{
    EXPECT_EQ(nullptr, TSSprite::create(texturePath("no_such_file.png").c_str()));
    EXPECT_EQ(nullptr, TSSprite::createWithSpriteFrame(nullptr));
    EXPECT_EQ(nullptr, TSSprite::createWithSpriteFrameName("no_such_frame.png"));
}

TEST_F(Sprite, FrameOffsetsPlaceTheTrimmedRect)
{
    TSTexture2D* texture =
        TSTextureCache::sharedTextureCache()->addImage(texturePath("quadrants_16x16.png").c_str());
    TSSpriteFrame* frame =
        TSSpriteFrame::createWithTexture(texture, Rect(2, 3, 10, 20), false, TSPoint(1, -2), TSSize(16, 30));
    TSSprite* sprite = TSSprite::createWithSpriteFrame(frame);
    ASSERT_NE(nullptr, sprite);
    EXPECT_TRUE(sprite->getContentSize().equals(TSSize(16, 30)));
    EXPECT_TRUE(sprite->getOffsetPosition().equals(TSPoint(4, 3)));
    EXPECT_TRUE(sprite->isFrameDisplayed(frame));
    sprite->setFlipX(true);
    EXPECT_TRUE(sprite->getOffsetPosition().equals(TSPoint(2, 3)));
    sprite->setFlipX(true); // unchanged
    EXPECT_TRUE(sprite->getOffsetPosition().equals(TSPoint(2, 3)));

    TSSpriteFrame* shown = sprite->displayFrame();
    EXPECT_TRUE(shown->getRect().equals(Rect(2, 3, 10, 20)));
    EXPECT_TRUE(shown->getOffset().equals(TSPoint(1, -2)));
    EXPECT_EQ(texture, shown->getTexture());
}

TEST_F(Sprite, ChildrenWithEqualZKeepTheirArrivalOrder)
{
    TSSprite* parent = TSSprite::create();
    TSSprite* a = TSSprite::create();
    TSSprite* b = TSSprite::create();
    TSSprite* c = TSSprite::create();
    parent->addChild(a, 1);
    parent->addChild(b, 0);
    parent->addChild(c, 1);
    parent->sortAllChildren();
    TSArray* children = parent->getChildren();
    EXPECT_EQ(b, children->objectAtIndex(0));
    EXPECT_EQ(a, children->objectAtIndex(1));
    EXPECT_EQ(c, children->objectAtIndex(2));
}
