/*
 * Checks the shared configuration with and without a GPU behind it. Without a GL view it holds
 * three engine facts, and the typed getters either convert a stored object or return the caller's
 * default. With a GL context, gatherGPUInfo adds the driver's values, which are compared with
 * direct GL queries, and no GL error may be left over. Both fixtures purge the shared object, so
 * that stored values do not pass from one test to the next.
 */
#include <gtest/gtest.h>

#include <GLES2/gl2.h>
#include <cstring>

#include "GLTestFixture.h"
#include "core/TSAutoreleasePool.h"
#include "core/TSBool.h"
#include "core/TSDictionary.h"
#include "core/TSDouble.h"
#include "core/TSInteger.h"
#include "core/TSString.h"
#include "director/TSConfiguration.h"

using namespace tessera;

namespace {

// Gives each test a new configuration inside its own autorelease pool. The pool is pushed first
// and popped last, so it is there for the values that the tests create and never release
// themselves.
class Configuration : public ::testing::Test {
protected:
    void SetUp() override
    {
        AutoreleasePoolManager::sharedPoolManager()->push();
        // Drops whatever an earlier test left behind, so that the next line builds a new object.
        TSConfiguration::purgeConfiguration();
        config = TSConfiguration::sharedConfiguration();
    }
    void TearDown() override
    {
        TSConfiguration::purgeConfiguration();
        AutoreleasePoolManager::sharedPoolManager()->pop();
    }
    void store(TSObject* value, const char* key) { config->getValueDictionary()->setObject(value, key); }

    TSConfiguration* config = nullptr;
};

} // namespace

TEST_F(Configuration, FreshConfigurationHoldsOnlyTheEngineFacts)
{
    TSDictionary* values = config->getValueDictionary();
    EXPECT_EQ(values->count(), 3u);
    EXPECT_STREQ(config->getCString("tessera.version", nullptr), "2.2.3");
    // The default is the opposite of the expected value, so a missing key would fail the check.
    EXPECT_FALSE(config->getBool("tessera.compiled_with_profiler", true));
    EXPECT_TRUE(config->getBool("tessera.compiled_with_gl_state_cache", false));

    // No GPU facts before a GL view.
    EXPECT_EQ(config->getMaxTextureSize(), 0);
    EXPECT_FALSE(config->supportsNPOT());
    EXPECT_FALSE(config->checkForGLExtension("GL_OES_vertex_array_object"));
    // The empty name is a substring of any text, yet the answer is false while no extensions have
    // been read.
    EXPECT_FALSE(config->checkForGLExtension(""));

    // The director's settings take their defaults.
    EXPECT_DOUBLE_EQ(config->getNumber("tessera.fps", 60), 60);
    EXPECT_FALSE(config->getBool("tessera.display_fps", false));
    EXPECT_STREQ(config->getCString("tessera.gl.projection", "3d"), "3d");
}

TEST_F(Configuration, TypedGettersConvertOrFallBackToTheDefault)
{
    store(TSString::create("30"), "text30");
    store(TSString::create("false"), "textFalse");
    store(TSString::create("0"), "textZero");
    store(TSString::create("no"), "textNo");
    store(TSString::create(""), "textEmpty");
    store(TSBool::create(true), "boolTrue");
    store(TSInteger::create(42), "int42");
    // Made with new, so the test owns one reference and gives it up after storing. The
    // dictionary's own reference keeps the number alive for the getters below.
    auto* number = new TSDouble(2.5);
    store(number, "double");
    number->release();

    // Text is parsed, so "30" gives 30, but a stored bool is not turned into a number: boolTrue
    // gives the default 60, just like an absent key.
    struct NumberCase {
        const char* key;
        double expected;
    } numbers[] = {{"text30", 30}, {"int42", 42}, {"double", 2.5}, {"boolTrue", 60}, {"absent", 60}};
    for (const auto& c : numbers)
        EXPECT_DOUBLE_EQ(config->getNumber(c.key, 60), c.expected) << c.key;

    // Empty text, "0" and "false" read as false, while "no" reads as true. An integer is not
    // converted, so int42 is listed with both defaults to show that the default comes back.
    struct BoolCase {
        const char* key;
        bool defaultValue;
        bool expected;
    } bools[] = {
        {"textFalse", true, false}, {"textZero", true, false}, {"textEmpty", true, false}, {"textNo", false, true},
        {"boolTrue", false, true},  {"int42", false, false},   {"int42", true, true},      {"absent", true, true},
    };
    for (const auto& c : bools)
        EXPECT_EQ(config->getBool(c.key, c.defaultValue), c.expected) << c.key;

    EXPECT_STREQ(config->getCString("text30", "x"), "30");
    EXPECT_STREQ(config->getCString("int42", "x"), "x");
    // Without a second argument the default is null.
    EXPECT_EQ(config->getCString("absent"), nullptr);
}

TEST_F(Configuration, PurgeGivesANewObjectWithoutStoredValues)
{
    store(TSInteger::create(7), "extra");
    TSConfiguration::purgeConfiguration();
    TSConfiguration* fresh = TSConfiguration::sharedConfiguration();
    EXPECT_EQ(fresh->getValueDictionary()->count(), 3u);
    // A default of -1 cannot be mistaken for the stored 7.
    EXPECT_DOUBLE_EQ(fresh->getNumber("extra", -1), -1);
    // The purge left the fixture's pointer at the old object, so it is moved to the new one.
    config = fresh;
}

class ConfigurationGPU : public tessera_test::GLTestFixture {
protected:
    void TearDown() override { TSConfiguration::purgeConfiguration(); }
};

TEST_F(ConfigurationGPU, GatherReadsTheGPUAndLeavesNoGLError)
{
    AutoreleasePoolManager::sharedPoolManager()->push();
    TSConfiguration* config = TSConfiguration::sharedConfiguration();
    config->gatherGPUInfo();
    config->dumpInfo();

    // An unknown query (the multisample limit on some drivers) must not
    // leave its error for the next GL call to be blamed for.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    EXPECT_EQ(config->getMaxTextureSize(), maxSize);
    EXPECT_GT(config->getMaxTextureUnits(), 0);
    EXPECT_GE(config->getMaxSamplesAllowed(), 0);
    EXPECT_TRUE(config->supportsNPOT());
    EXPECT_STREQ(config->getCString("gl.vendor"), reinterpret_cast<const char*>(glGetString(GL_VENDOR)));
    EXPECT_STREQ(config->getCString("gl.version"), reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    EXPECT_DOUBLE_EQ(config->getNumber("gl.max_texture_size", 0), maxSize);
    EXPECT_TRUE(config->getBool("gl.supports_NPOT", false));
    // Gathering adds eleven keys to the three engine facts: 3 + 11 = 14.
    EXPECT_EQ(config->getValueDictionary()->count(), 14u);

    // Plain substring matching: the vendor-prefixed names contain it.
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    EXPECT_EQ(config->supportsShareableVAO(), std::strstr(extensions, "vertex_array_object") != nullptr);
    EXPECT_TRUE(config->checkForGLExtension("GL_"));
    EXPECT_FALSE(config->checkForGLExtension("GL_NO_SUCH_extension"));

    // Gathering again replaces the values, adds no keys.
    config->gatherGPUInfo();
    EXPECT_EQ(config->getValueDictionary()->count(), 14u);
    AutoreleasePoolManager::sharedPoolManager()->pop();
}

TEST_F(ConfigurationGPU, PendingErrorOfAnUnknownQueryIsClearedToo)
{
    AutoreleasePoolManager::sharedPoolManager()->push();
    GLint ignored = 0;
    glGetIntegerv(0x7FFF, &ignored); // leaves GL_INVALID_ENUM pending
    TSConfiguration* config = TSConfiguration::sharedConfiguration();
    config->gatherGPUInfo();
    // The error left pending by the query above must not spoil the values that are gathered after
    // it.
    EXPECT_GT(config->getMaxTextureSize(), 0);
    // glGetError returns a recorded error and resets it. This error was raised before gathering
    // began, so gathering has to clear errors it did not cause as well.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    AutoreleasePoolManager::sharedPoolManager()->pop();
}
