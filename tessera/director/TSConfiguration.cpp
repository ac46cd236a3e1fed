/*
 * Gathers engine and GPU facts into one dictionary and lets callers read them back by key with a
 * fallback value. The shared object is made on first use, and its init creates the dictionary the
 * other methods rely on. gatherGPUInfo runs later, once a GL context is current: it asks the
 * driver, keeps limits and feature flags in fields and stores them under "gl." keys as well. The
 * typed getters look in the dictionary, so changing a field alone would not reach them.
 */
#include "director/TSConfiguration.h"

#include <GLES2/gl2.h>

#include "core/TSBool.h"
#include "core/TSDataVisitor.h"
#include "core/TSDictionary.h"
#include "core/TSDouble.h"
#include "core/TSInteger.h"
#include "core/TSString.h"
#include "textures/TSImage.h"

namespace tessera {

namespace {

TSConfiguration* s_sharedConfiguration = nullptr;

// The multisample limit of Apple's GL; other drivers may not know the query.
constexpr GLenum kGLMaxSamplesApple = 0x8D57;

const char* glText(GLenum name)
{
    const GLubyte* text = glGetString(name);
    // glGetString returns null on error, and a std::string must not be built from null.
    return text ? reinterpret_cast<const char*>(text) : "";
}

} // namespace

TSConfiguration* TSConfiguration::sharedConfiguration()
{
    if (!s_sharedConfiguration) {
        s_sharedConfiguration = new TSConfiguration();
        s_sharedConfiguration->init();
    }
    return s_sharedConfiguration;
}

void TSConfiguration::purgeConfiguration()
{
    // The GPU facts go with the object; its successor holds just the "tessera." entries until
    // gatherGPUInfo runs again.
    TS_SAFE_RELEASE_NULL(s_sharedConfiguration);
}

TSConfiguration::~TSConfiguration()
{
    TS_SAFE_RELEASE(m_valueDict);
}

bool TSConfiguration::init()
{
    m_valueDict = new TSDictionary();
    m_valueDict->setObject(TSString::create(tsEngineVersion()), "tessera.version");
    m_valueDict->setObject(TSBool::create(false), "tessera.compiled_with_profiler");
    m_valueDict->setObject(TSBool::create(true), "tessera.compiled_with_gl_state_cache");
    return true;
}

int TSConfiguration::readGLInteger(unsigned int name) const
{
    // Queries the driver does not know set GL_INVALID_ENUM and write nothing:
    // that error is consumed here so that it is not blamed on later GL calls.
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
    GLint value = 0;
    glGetIntegerv(name, &value);
    // Callers therefore see 0 for a limit the driver would not report.
    if (glGetError() != GL_NO_ERROR)
        return 0;
    return value;
}

void TSConfiguration::gatherGPUInfo()
{
    m_valueDict->setObject(TSString::create(glText(GL_VENDOR)), "gl.vendor");
    m_valueDict->setObject(TSString::create(glText(GL_RENDERER)), "gl.renderer");
    m_valueDict->setObject(TSString::create(glText(GL_VERSION)), "gl.version");

    // Must be set before the checkForGLExtension calls below, which search it. The text belongs to
    // GL and is not copied here.
    m_glExtensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));

    m_maxTextureSize = readGLInteger(GL_MAX_TEXTURE_SIZE);
    m_valueDict->setObject(TSInteger::create(m_maxTextureSize), "gl.max_texture_size");
    // Kept for the image decoders, the texture loader thread's among them.
    tsImageSetMaxTextureSize(m_maxTextureSize);

    m_maxTextureUnits = readGLInteger(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS);
    m_valueDict->setObject(TSInteger::create(m_maxTextureUnits), "gl.max_texture_units");

    m_maxSamplesAllowed = readGLInteger(kGLMaxSamplesApple);
    m_valueDict->setObject(TSInteger::create(m_maxSamplesAllowed), "gl.max_samples_allowed");

    m_supportsPVRTC = checkForGLExtension("GL_IMG_texture_compression_pvrtc");
    m_valueDict->setObject(TSBool::create(m_supportsPVRTC), "gl.supports_PVRTC");

    // Not asked of the driver: OpenGL ES 2.0 accepts such sizes in its core, if with clamped
    // wrapping and no mipmaps.
    m_supportsNPOT = true;
    m_valueDict->setObject(TSBool::create(m_supportsNPOT), "gl.supports_NPOT");

    m_supportsBGRA8888 = checkForGLExtension("GL_IMG_texture_format_BGRA888");
    m_valueDict->setObject(TSBool::create(m_supportsBGRA8888), "gl.supports_BGRA8888");

    m_supportsDiscardFramebuffer = checkForGLExtension("GL_EXT_discard_framebuffer");
    m_valueDict->setObject(TSBool::create(m_supportsDiscardFramebuffer), "gl.supports_discard_framebuffer");

    // The lookup is a substring search, so leaving off the prefix matches the name under any
    // vendor, GL_OES_vertex_array_object for one.
    m_supportsShareableVAO = checkForGLExtension("vertex_array_object");
    m_valueDict->setObject(TSBool::create(m_supportsShareableVAO), "gl.supports_vertex_array_object");
}

void TSConfiguration::dumpInfo() const
{
    TSPrettyPrinter printer;
    m_valueDict->acceptVisitor(printer);
}

bool TSConfiguration::checkForGLExtension(const std::string& name) const
{
    if (!m_glExtensions)
        return false;
    return std::string(m_glExtensions).find(name) != std::string::npos;
}

const char* TSConfiguration::getCString(const char* key, const char* defaultValue) const
{
    // The cast gives null for a null value and for one of another type, so both return the
    // default. The pointer returned belongs to the stored string and lasts no longer than that.
    if (auto* text = dynamic_cast<TSString*>(m_valueDict->objectForKey(key)))
        return text->getCString();
    return defaultValue;
}

bool TSConfiguration::getBool(const char* key, bool defaultValue) const
{
    TSObject* value = m_valueDict->objectForKey(key);
    if (auto* box = dynamic_cast<TSBool*>(value))
        return box->getValue();
    // Text follows TSString::boolValue, so a stored "no" counts as true.
    if (auto* text = dynamic_cast<TSString*>(value))
        return text->boolValue();
    return defaultValue;
}

double TSConfiguration::getNumber(const char* key, double defaultValue) const
{
    TSObject* value = m_valueDict->objectForKey(key);
    if (auto* number = dynamic_cast<TSDouble*>(value))
        return number->getValue();
    if (auto* number = dynamic_cast<TSInteger*>(value))
        return static_cast<double>(number->getValue());
    if (auto* text = dynamic_cast<TSString*>(value))
        return text->doubleValue();
    return defaultValue;
}

} // namespace tessera
