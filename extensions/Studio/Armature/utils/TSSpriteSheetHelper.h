#ifndef TESSERA_STUDIO_ARMATURE_UTILS_TSSPRITESHEETHELPER_H
#define TESSERA_STUDIO_ARMATURE_UTILS_TSSPRITESHEETHELPER_H

namespace tessera {
namespace extension {

/** Hands the armature files' sprite sheets to the sprite-frame cache. */
class TSSpriteSheetHelper {
public:
    static TSSpriteSheetHelper* sharedSpriteSheetHelper();

    /** Loads the image through the texture cache and adds the property list's frames for it. */
    void addSpriteSheet(const char* plistPath, const char* imagePath);

private:
    TSSpriteSheetHelper() = default;
};

} // namespace extension
} // namespace tessera

#endif
