#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ArmatureTestFiles.h"
#include "Studio/Armature/TSArmatureData.h"
#include "Studio/Armature/utils/TSArmatureDataManager.h"
#include "Studio/Armature/utils/TSDataReaderHelper.h"

using namespace tessera;
using namespace tessera::extension;
using namespace tessera_test;

namespace {

/** A file of one armature (with its animation and one texture) named `name`, whose bone is `bone`. */
std::string armatureFile(const std::string& name, const std::string& bone)
{
    return "<s><armatures><armature name=\"" + name + "\"><b name=\"" + bone +
           "\"/></armature></armatures><animations><animation name=\"" + name +
           "\"><mov name=\"m\"/></animation></animations><TextureAtlas><SubTexture name=\"" + name +
           ".png\"/></TextureAtlas></s>";
}

bool hasBone(const char* armature, const char* bone)
{
    TSArmatureData* data = ArmatureFileSet::manager()->getArmatureData(armature);
    return data && data->getBoneData(bone);
}

} // namespace

TEST(ArmatureDataManager, RecordsAreAddedFoundReplacedAndRemovedByName)
{
    TSArmatureDataManager manager;
    auto* armature = new TSArmatureData();
    // Before init there is nowhere to keep records.
    manager.addArmatureData("a", armature, "file");
    EXPECT_EQ(manager.getArmatureData("a"), nullptr);
    manager.init();

    manager.addArmatureData("a", armature, "file");
    EXPECT_EQ(manager.getArmatureData("a"), armature);
    EXPECT_EQ(armature->retainCount(), 2u);
    auto* replacement = new TSArmatureData();
    manager.addArmatureData("a", replacement, "other");
    EXPECT_EQ(manager.getArmatureData("a"), replacement);
    EXPECT_EQ(armature->retainCount(), 1u);
    manager.removeArmatureData("a");
    EXPECT_EQ(manager.getArmatureData("a"), nullptr);
    EXPECT_EQ(replacement->retainCount(), 1u);
    armature->release();
    replacement->release();

    auto* animation = new TSAnimationData();
    auto* texture = new TSTextureData();
    manager.addAnimationData("walk", animation, "file");
    manager.addTextureData("skin.png", texture, "file");
    EXPECT_EQ(manager.getAnimationData("walk"), animation);
    EXPECT_EQ(manager.getTextureData("skin.png"), texture);
    EXPECT_EQ(manager.getAnimationData(nullptr), nullptr);
    EXPECT_EQ(manager.getRelativeData("file")->armatures, (std::vector<std::string>{"a"}));
    EXPECT_EQ(manager.getRelativeData("file")->animations, (std::vector<std::string>{"walk"}));
    EXPECT_EQ(manager.getRelativeData("file")->textures, (std::vector<std::string>{"skin.png"}));

    // Unloading a file removes what it listed, by name.
    manager.removeArmatureFileInfo("file");
    EXPECT_EQ(manager.getAnimationData("walk"), nullptr);
    EXPECT_EQ(manager.getTextureData("skin.png"), nullptr);
    EXPECT_EQ(animation->retainCount(), 1u);
    animation->release();
    texture->release();
}

TEST(ArmatureDataManager, AFileIsReadOnceUntilItIsUnloadedAndUnloadingTakesAllItBrought)
{
    ArmatureFileSet files;
    TSArmatureDataManager* manager = files.manager();
    files.load("once/knight.xml", armatureFile("knight", "sword"));
    EXPECT_TRUE(hasBone("knight", "sword"));
    ASSERT_NE(manager->getAnimationData("knight"), nullptr);
    ASSERT_NE(manager->getTextureData("knight.png"), nullptr);

    // The same path again is not read: the change on disk is not seen.
    files.load("once/knight.xml", armatureFile("knight", "axe"));
    EXPECT_TRUE(hasBone("knight", "sword"));
    EXPECT_EQ(manager->getRelativeData("once/knight.xml")->armatures, (std::vector<std::string>{"knight"}));

    files.unload("once/knight.xml");
    EXPECT_EQ(manager->getArmatureData("knight"), nullptr);
    EXPECT_EQ(manager->getAnimationData("knight"), nullptr);
    EXPECT_EQ(manager->getTextureData("knight.png"), nullptr);
    EXPECT_FALSE(TSDataReaderHelper::sharedDataReaderHelper()->isConfigFileLoaded("once/knight.xml"));

    // After unloading it is read again, with what the file now holds.
    files.load("once/knight.xml");
    EXPECT_TRUE(hasBone("knight", "axe"));
    // Another spelling of the path is another file.
    files.load("once/../once/knight.xml");
    EXPECT_EQ(manager->getRelativeData("once/../once/knight.xml")->armatures,
              (std::vector<std::string>{"knight"}));

    // A file that cannot be read, or has another extension, adds nothing but counts as read.
    for (const char* path : {"once/missing.xml", "once/knight.XML", "once/knight"}) {
        files.load(path);
        EXPECT_TRUE(TSDataReaderHelper::sharedDataReaderHelper()->isConfigFileLoaded(path)) << path;
        EXPECT_TRUE(manager->getRelativeData(path)->armatures.empty()) << path;
    }
}

TEST(ArmatureDataManager, TwoFilesOfOneNameShareItAndRemovingANeverAddedFileLeavesNothing)
{
    ArmatureFileSet files;
    TSArmatureDataManager* manager = files.manager();
    files.load("twins/first.xml", armatureFile("twin", "left"));
    files.load("twins/second.json", R"({"armature_data": [{"name": "twin", "bone_data": [{"name": "right"}]}]})");
    EXPECT_TRUE(hasBone("twin", "right"));

    // Names are removed by name: the first file takes the second's record with it.
    files.unload("twins/first.xml");
    EXPECT_EQ(manager->getArmatureData("twin"), nullptr);
    files.unload("twins/second.json");
    EXPECT_EQ(manager->getArmatureData("twin"), nullptr);

    const unsigned int armatures = manager->getArmatureDatas()->count();
    manager->removeArmatureFileInfo("twins/never.xml");
    EXPECT_EQ(manager->getArmatureDatas()->count(), armatures);
    // Asking for a file's record makes an empty one.
    TSRelativeData* record = manager->getRelativeData("twins/asked.xml");
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->armatures.empty() && record->plistFiles.empty());
    manager->removeArmatureFileInfo("twins/asked.xml");
}
