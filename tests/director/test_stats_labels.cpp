/*
 * Checks the director's three statistics labels: their starting text and place, when they are
 * rebuilt, and when their figures change. The clock is simulated, so a test decides how much time
 * each frame takes and can predict the figures exactly. Drawing is judged from a screenshot
 * written to a file and read back, which itself costs one more frame.
 */
#include <gtest/gtest.h>

#include <string>

#include "DirectorTestFixture.h"
#include "TSClock.h"
#include "TempFolder.h"
#include "director/TSDirector.h"
#include "labels/TSLabelAtlas.h"
#include "scene/TSScene.h"
#include "textures/TSImage.h"

using namespace tessera;
using namespace tessera_test;

namespace {

class StatsLabels : public DirectorTestFixture {
protected:
    void SetUp() override
    {
        DirectorTestFixture::SetUp();
        // The base fixture is set up first; TearDown runs the base part first too, so the director
        // is taken down while time is still simulated.
        TSClock::useSimulatedTime();
    }

    void TearDown() override
    {
        DirectorTestFixture::TearDown();
        TSClock::useSystemTime();
    }

    /** One frame `seconds` after the previous one. */
    void frameAfter(double seconds)
    {
        // Time moves before the frame is run, so this frame already sees the new interval.
        TSClock::advance(seconds);
        frame();
    }

    /** Bright pixels in the frame's bottom-left corner, from a screenshot of the next frame. */
    size_t brightCornerPixels()
    {
        TempFolder folder;
        const std::string path = folder / "frame.png";
        m_view->requestScreenshot(path, nullptr);
        // This frame counts towards the statistics like any other, adding 0.01 s.
        frameAfter(0.01);
        auto* image = new TSImage();
        // A fatal ASSERT cannot be used here, because the function returns a value.
        EXPECT_TRUE(image->initWithImageFile(path.c_str()));
        size_t bright = 0;
        const int height = image->getHeight();
        // Image rows run from the top down, so the frame's bottom 250 rows are the last ones. The
        // image must be at least 250 rows high.
        for (int y = height - 250; y < height; ++y)
            for (int x = 0; x < 160; ++x) {
                const unsigned char* p = image->getData() + (static_cast<size_t>(y) * image->getWidth() + x) * 4;
                bright += p[0] > 200 && p[1] > 200 && p[2] > 200;
            }
        image->release();
        return bright;
    }
};

} // namespace

TEST_F(StatsLabels, ThreeLabelsInTheBottomLeftCorner)
{
    TSLabelAtlas* draws = m_director->getDrawsLabel();
    TSLabelAtlas* spf = m_director->getSPFLabel();
    TSLabelAtlas* fps = m_director->getFPSLabel();
    ASSERT_TRUE(draws && spf && fps);
    EXPECT_STREQ("000", draws->getString());
    EXPECT_STREQ("0.000", spf->getString());
    EXPECT_STREQ("00.0", fps->getString());
    // Cells of 12 x 32 image pixels from ".", scaled with the design height (480 / 320).
    EXPECT_TRUE(fps->isIgnoreContentScaleFactor());
    EXPECT_EQ(12u, fps->getItemWidth());
    EXPECT_EQ(32u, fps->getItemHeight());
    EXPECT_EQ(static_cast<unsigned int>('.'), fps->getMapStartChar());
    EXPECT_FLOAT_EQ(1.5f, fps->getScale());
    EXPECT_TRUE(fps->getPosition().equals(TSPoint(0, 0)));
    // The labels are stacked 25.5 apart, which is 17 times the scale of 1.5; the third stands at
    // 34 times 1.5, or 51.
    EXPECT_TRUE(spf->getPosition().equals(TSPoint(0, 25.5f)));
    EXPECT_TRUE(draws->getPosition().equals(TSPoint(0, 51)));

    // A new content scale factor builds them anew; the same one does not.
    m_director->setContentScaleFactor(1.0f);
    EXPECT_EQ(fps, m_director->getFPSLabel());
    m_director->setContentScaleFactor(2.0f);
    // The labels may have been replaced, so they are fetched again instead of being read through
    // the earlier pointers.
    EXPECT_NE(nullptr, m_director->getFPSLabel());
    EXPECT_STREQ("00.0", m_director->getFPSLabel()->getString());
    m_director->setContentScaleFactor(1.0f);
}

TEST_F(StatsLabels, FiguresChangeAfterHalfASecondAndAreDrawnOverTheScene)
{
    TSScene* scene = TSScene::create();
    m_director->runWithScene(scene);
    frameAfter(0.01);
    EXPECT_EQ(0u, brightCornerPixels()); // statistics are off by default

    m_director->setDisplayStats(true);
    frameAfter(0.2);
    // Two frames make 0.4 s, still under the half second after which the figures change.
    frameAfter(0.2);
    EXPECT_STREQ("00.0", m_director->getFPSLabel()->getString()); // 0.4 s so far
    tsDrawCallCounter = 12;
    frameAfter(0.2); // 3 frames in 0.6 s
    // 3 / 0.6 = 5.0. The two frames drawn while statistics were off are not counted; they would
    // have given 5 / 0.62, about 8.1.
    EXPECT_STREQ("5.0", m_director->getFPSLabel()->getString());
    EXPECT_STREQ("0.000", m_director->getSPFLabel()->getString()); // no time passes within a frame
    EXPECT_STREQ("  12", m_director->getDrawsLabel()->getString());
    EXPECT_EQ(0u, tsDrawCallCounter);
    // The count is padded to four characters, two spaces and "12", and each takes one quad.
    EXPECT_EQ(4u, m_director->getDrawsLabel()->getQuadsToDraw());

    EXPECT_GT(brightCornerPixels(), 200u);
}
