#ifndef TESSERA_BASE_TSCONFIGURATION_H
#define TESSERA_BASE_TSCONFIGURATION_H

#include <string>

#include "core/TSObject.h"

namespace tessera {

class TSDictionary;

/**
 * Facts about the engine ("tessera.*" keys) and, once the director has a GL
 * view, about the GPU ("gl.*" keys and the plain fields below), plus typed
 * getters with defaults over the stored values.
 */
class TSConfiguration : public TSObject {
public:
    static TSConfiguration* sharedConfiguration();
    /** Releases the shared configuration; the next sharedConfiguration makes a new one. */
    static void purgeConfiguration();

    ~TSConfiguration() override;

    bool init();

    /** Reads the GPU facts; needs a current GL context. */
    void gatherGPUInfo();
    /** Renders the stored values (the text is not written anywhere). */
    void dumpInfo() const;

    /** True when `name` occurs in the GL extension string (false before gatherGPUInfo). */
    bool checkForGLExtension(const std::string& name) const;

    int getMaxTextureSize() const { return m_maxTextureSize; }
    int getMaxTextureUnits() const { return m_maxTextureUnits; }
    int getMaxSamplesAllowed() const { return m_maxSamplesAllowed; }
    bool supportsNPOT() const { return m_supportsNPOT; }
    bool supportsPVRTC() const { return m_supportsPVRTC; }
    bool supportsBGRA8888() const { return m_supportsBGRA8888; }
    bool supportsDiscardFramebuffer() const { return m_supportsDiscardFramebuffer; }
    bool supportsShareableVAO() const { return m_supportsShareableVAO; }

    /** The text stored under `key`, or `defaultValue` when absent or not a string. */
    const char* getCString(const char* key, const char* defaultValue = nullptr) const;
    bool getBool(const char* key, bool defaultValue = false) const;
    double getNumber(const char* key, double defaultValue = 0.0) const;

    /** The stored values (string keys). */
    TSDictionary* getValueDictionary() const { return m_valueDict; }

private:
    TSConfiguration() = default;
    int readGLInteger(unsigned int name) const;

    int m_maxTextureSize = 0;
    bool m_supportsPVRTC = false;
    bool m_supportsNPOT = false;
    bool m_supportsBGRA8888 = false;
    bool m_supportsDiscardFramebuffer = false;
    bool m_supportsShareableVAO = false;
    int m_maxSamplesAllowed = 0;
    int m_maxTextureUnits = 0;
    const char* m_glExtensions = nullptr;
    TSDictionary* m_valueDict = nullptr;
};

} // namespace tessera

#endif
