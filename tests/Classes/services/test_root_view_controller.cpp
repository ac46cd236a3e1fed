/*
 * Checks the orientation answers of the root view controller, one call for systems before 6 and a
 * bit mask from 6 on, and how the settings in Device decide phone or tablet and the version
 * number.
 */
#include <gtest/gtest.h>

#include "services/Device.h"
#include "services/RootViewController.h"

TEST(RootViewController, OrientationRulesDifferBeforeAndFromSystem6)
{
    RootViewController controller;
    const struct {
        InterfaceOrientation orientation;
        bool before6;     // shouldAutorotateToInterfaceOrientation
        bool inMaskFrom6; // supportedInterfaceOrientations
    } cases[] = {
        {kInterfaceOrientationPortrait, true, true},
        {kInterfaceOrientationPortraitUpsideDown, true, false},
        {kInterfaceOrientationLandscapeRight, false, true},
        {kInterfaceOrientationLandscapeLeft, false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(controller.shouldAutorotateToInterfaceOrientation(c.orientation), c.before6) << c.orientation;
        EXPECT_EQ((controller.supportedInterfaceOrientations() >> c.orientation) & 1u, c.inMaskFrom6 ? 1u : 0u);
    }
    // 26 is 2 + 8 + 16: one bit for each of the three orientations expected above, and no other.
    EXPECT_EQ(controller.supportedInterfaceOrientations(), 26u);
    EXPECT_TRUE(controller.shouldAutorotate());
    EXPECT_TRUE(controller.prefersStatusBarHidden());
}

TEST(RootViewController, PhoneOrTabletAndTheSystemVersionAsANumber)
{
    RootViewController controller;
    Device::setTablet(true);
    EXPECT_FALSE(controller.isIphone());
    Device::setTablet(false);
    EXPECT_TRUE(controller.isIphone());

    const struct {
        const char* text;
        float number;
    } versions[] = {{"5.1", 5.1f}, {"6.0", 6.0f}, {"7.0.4", 7.0f}, {"10", 10.0f}};
    // Only major and minor count, so "7.0.4" reads as 7.0.
    for (const auto& v : versions) {
        Device::setSystemVersion(v.text);
        EXPECT_FLOAT_EQ(Device::getSystemVersionNumber(), v.number) << v.text;
    }
    // Device keeps the version beyond this test, so the last case's "10" must not stay behind.
    Device::setSystemVersion("7.0");
}
