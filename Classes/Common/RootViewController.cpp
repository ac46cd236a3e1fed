#include "RootViewController.h"

#include "Device.h"

bool RootViewController::shouldAutorotateToInterfaceOrientation(InterfaceOrientation orientation) const
{
    return orientation == kInterfaceOrientationPortrait || orientation == kInterfaceOrientationPortraitUpsideDown;
}

unsigned int RootViewController::supportedInterfaceOrientations() const
{
    return (1u << kInterfaceOrientationPortrait) | (1u << kInterfaceOrientationLandscapeRight) |
           (1u << kInterfaceOrientationLandscapeLeft);
}

void RootViewController::initCustom()
{
    // Game Center's availability test and sign-in start here once the Game
    // Center services exist on this platform.
}

bool RootViewController::isIphone() const
{
    return !Device::isTablet();
}
