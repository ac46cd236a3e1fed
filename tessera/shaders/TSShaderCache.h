#ifndef TESSERA_SHADERS_TSSHADERCACHE_H
#define TESSERA_SHADERS_TSSHADERCACHE_H

#include "core/TSObject.h"

namespace tessera {

class TSDictionary;
class TSGLProgram;

// Keys of the built-in programs.
#define kTSShader_PositionTextureColor "ShaderPositionTextureColor"
#define kTSShader_PositionTextureColorAlphaTest "ShaderPositionTextureColorAlphaTest"
#define kTSShader_PositionColor "ShaderPositionColor"
#define kTSShader_PositionTexture "ShaderPositionTexture"
#define kTSShader_PositionTexture_uColor "ShaderPositionTexture_uColor"
#define kTSShader_PositionTextureA8Color "ShaderPositionTextureA8Color"
#define kTSShader_Position_uColor "ShaderPosition_uColor"
#define kTSShader_PositionLengthTexureColor "ShaderPositionLengthTextureColor"
#define kTSShader_ControlSwitch "Shader_ControlSwitch"

/** The built-in program types, in building order. */
enum {
    kTSShaderType_PositionTextureColor,
    kTSShaderType_PositionTextureColorAlphaTest,
    kTSShaderType_PositionColor,
    kTSShaderType_PositionTexture,
    kTSShaderType_PositionTexture_uColor,
    kTSShaderType_PositionTextureA8Color,
    kTSShaderType_Position_uColor,
    kTSShaderType_PositionLengthTexureColor,
    kTSShaderType_ControlSwitch,
    kTSShaderType_MAX,
};

/**
 * The process-wide dictionary of the nine built-in programs, built on first
 * use (a GL context must be current) and looked up by key.
 */
class TSShaderCache : public TSObject {
public:
    static TSShaderCache* sharedShaderCache();
    /** Releases the cache and the programs nobody else holds. */
    static void purgeSharedShaderCache();

    ~TSShaderCache() override;

    bool init();
    void loadDefaultShaders();
    /** The program of `key`, or null. */
    TSGLProgram* programForKey(const char* key);
    /** The built-in program of a type (kTSShaderType_...), found without a key; null when out of range or not built. */
    TSGLProgram* programForType(int type) const;

private:
    TSShaderCache() = default;
    bool loadDefaultShader(TSGLProgram* program, int type);

    TSDictionary* m_programs = nullptr;
    /** The built-in programs by type, each the one held under its key in m_programs. */
    TSGLProgram* m_builtIn[kTSShaderType_MAX] = {};
};

} // namespace tessera

#endif
