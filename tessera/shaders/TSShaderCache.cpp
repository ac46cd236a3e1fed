/*
 * Builds the nine built-in GL programs together and hands them out by string key or by type
 * number. The first sharedShaderCache call creates the single instance, whose init compiles each
 * program in enum order, so a GL context must be current by then. A program that fails to build is
 * logged and skipped: its lookups give null while the others stay usable. The dictionary keeps the
 * programs alive, and m_builtIn is a parallel table of plain pointers that spares programForType
 * the key lookup.
 */
#include "shaders/TSShaderCache.h"

#include "core/TSDictionary.h"
#include "platform/TSCommon.h"
#include "shaders/TSGLProgram.h"
#include "shaders/tsGLStateCache.h"
#include "shaders/tsShaders.h"

namespace tessera {

namespace {

TSShaderCache* s_sharedShaderCache = nullptr;

// Indexed by kTSShaderType_..., so the order must match the enum exactly: index 2 is
// kTSShaderType_PositionColor and must hold kTSShader_PositionColor. A swapped pair would file a
// working program under the wrong key without any error.
const char* const kProgramKeys[kTSShaderType_MAX] = {
    kTSShader_PositionTextureColor, kTSShader_PositionTextureColorAlphaTest, kTSShader_PositionColor,
    kTSShader_PositionTexture,      kTSShader_PositionTexture_uColor,        kTSShader_PositionTextureA8Color,
    kTSShader_Position_uColor,      kTSShader_PositionLengthTexureColor,     kTSShader_ControlSwitch,
};

} // namespace

TSShaderCache* TSShaderCache::sharedShaderCache()
{
    if (!s_sharedShaderCache) {
        s_sharedShaderCache = new TSShaderCache();
        s_sharedShaderCache->init();
    }
    return s_sharedShaderCache;
}

// A program pointer obtained earlier stays valid after this only if its holder has a reference of
// its own.
void TSShaderCache::purgeSharedShaderCache()
{
    TS_SAFE_RELEASE_NULL(s_sharedShaderCache);
}

TSShaderCache::~TSShaderCache()
{
    // m_builtIn needs no release, because its pointers carry no references.
    TS_SAFE_RELEASE(m_programs);
}

bool TSShaderCache::init()
{
    m_programs = new TSDictionary();
    loadDefaultShaders();
    // Reports success even when some programs failed to build; callers find out from a null
    // lookup.
    return true;
}

void TSShaderCache::loadDefaultShaders()
{
    for (int type = 0; type < kTSShaderType_MAX; ++type) {
        auto* program = new TSGLProgram();
        if (loadDefaultShader(program, type)) {
            m_programs->setObject(program, kProgramKeys[type]);
            m_builtIn[type] = program;
        } else {
            tsLog("built-in program %s is not available", kProgramKeys[type]);
        }
        // Drops the reference from new on both paths. A built program lives on through the
        // dictionary, while a failed one has no other holder here.
        program->release();
    }
}

// Runs in the order GL demands: compile and attach, bind attribute indices, link, then read
// uniform locations. Attribute bindings take effect only at link, and locations exist only after
// it. The type selects the sources first and the attribute set second.
bool TSShaderCache::loadDefaultShader(TSGLProgram* program, int type)
{
    const GLchar* vertex = nullptr;
    const GLchar* fragment = nullptr;
    switch (type) {
    case kTSShaderType_PositionTextureColor:
        vertex = tsPositionTextureColor_vert;
        fragment = tsPositionTextureColor_frag;
        break;
    case kTSShaderType_PositionTextureColorAlphaTest:
        vertex = tsPositionTextureColor_vert;
        fragment = tsPositionTextureColorAlphaTest_frag;
        break;
    case kTSShaderType_PositionColor:
        vertex = tsPositionColor_vert;
        fragment = tsPositionColor_frag;
        break;
    case kTSShaderType_PositionTexture:
        vertex = tsPositionTexture_vert;
        fragment = tsPositionTexture_frag;
        break;
    case kTSShaderType_PositionTexture_uColor:
        vertex = tsPositionTexture_uColor_vert;
        fragment = tsPositionTexture_uColor_frag;
        break;
    case kTSShaderType_PositionTextureA8Color:
        vertex = tsPositionTextureA8Color_vert;
        fragment = tsPositionTextureA8Color_frag;
        break;
    case kTSShaderType_Position_uColor:
        vertex = tsPosition_uColor_vert;
        fragment = tsPosition_uColor_frag;
        break;
    case kTSShaderType_PositionLengthTexureColor:
        vertex = tsPositionColorLengthTexture_vert;
        fragment = tsPositionColorLengthTexture_frag;
        break;
    case kTSShaderType_ControlSwitch:
        vertex = tsPositionTextureColor_vert;
        fragment = tsExSwitchMask_frag;
        break;
    default:
        return false;
    }

    if (!program->initWithShaderSources(vertex, fragment))
        return false;

    switch (type) {
    case kTSShaderType_PositionColor:
        program->addAttribute(kTSAttributeNamePosition, kVertexAttribPosition);
        program->addAttribute(kTSAttributeNameColor, kVertexAttribColor);
        break;
    case kTSShaderType_PositionTexture:
    case kTSShaderType_PositionTexture_uColor:
        program->addAttribute(kTSAttributeNamePosition, kVertexAttribPosition);
        program->addAttribute(kTSAttributeNameTexCoord, kVertexAttribTexCoords);
        break;
    case kTSShaderType_Position_uColor:
        program->addAttribute(kTSAttributeNamePosition, kVertexAttribPosition);
        break;
    case kTSShaderType_PositionLengthTexureColor:
        program->addAttribute(kTSAttributeNamePosition, kVertexAttribPosition);
        // This vertex shader spells the attribute with a lower-case c. GLSL names are
        // case-sensitive, so kTSAttributeNameTexCoord would not match it and the index would be
        // left to the linker.
        program->addAttribute("a_texcoord", kVertexAttribTexCoords);
        program->addAttribute(kTSAttributeNameColor, kVertexAttribColor);
        break;
    // Reached only by types 0, 1, 5 and 8, which share one vertex shader; unknown types have
    // already returned false above.
    default: // position, colour, texture coordinates
        program->addAttribute(kTSAttributeNamePosition, kVertexAttribPosition);
        program->addAttribute(kTSAttributeNameColor, kVertexAttribColor);
        program->addAttribute(kTSAttributeNameTexCoord, kVertexAttribTexCoords);
        break;
    }

    if (!program->link())
        return false;
    program->updateUniforms();
    // Every built-in vertex shader places its vertex with "TS_MVPMatrix * a_position" and reads the
    // position nowhere else.
    program->setUsesPositionOnlyThroughMVP(true);
    return true;
}

TSGLProgram* TSShaderCache::programForKey(const char* key)
{
    if (!key)
        return nullptr;
    return static_cast<TSGLProgram*>(m_programs->objectForKey(key));
}

TSGLProgram* TSShaderCache::programForType(int type) const
{
    if (type < 0 || type >= kTSShaderType_MAX)
        return nullptr;
    return m_builtIn[type];
}

} // namespace tessera
