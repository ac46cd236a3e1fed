#ifndef TESSERA_BASE_TSCONFIGURATION_H
#define TESSERA_BASE_TSCONFIGURATION_H

#include <string>

#include "base/TSObject.h"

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

    int getMaxTextureSize() const { return m_nMaxTextureSize; }
    int getMaxTextureUnits() const { return m_nMaxTextureUnits; }
    int getMaxSamplesAllowed() const { return m_nMaxSamplesAllowed; }
    bool supportsNPOT() const { return m_bSupportsNPOT; }
    bool supportsPVRTC() const { return m_bSupportsPVRTC; }
    bool supportsBGRA8888() const { return m_bSupportsBGRA8888; }
    bool supportsDiscardFramebuffer() const { return m_bSupportsDiscardFramebuffer; }
    bool supportsShareableVAO() const { return m_bSupportsShareableVAO; }

    /** The text stored under `key`, or `defaultValue` when absent or not a string. */
    const char* getCString(const char* key, const char* defaultValue = nullptr) const;
    bool getBool(const char* key, bool defaultValue = false) const;
    double getNumber(const char* key, double defaultValue = 0.0) const;

    /** The stored values (string keys). */
    TSDictionary* getValueDictionary() const { return m_pValueDict; }

private:
    TSConfiguration() = default;
    int readGLInteger(unsigned int name) const;

    int m_nMaxTextureSize = 0;
    bool m_bSupportsPVRTC = false;
    bool m_bSupportsNPOT = false;
    bool m_bSupportsBGRA8888 = false;
    bool m_bSupportsDiscardFramebuffer = false;
    bool m_bSupportsShareableVAO = false;
    int m_nMaxSamplesAllowed = 0;
    int m_nMaxTextureUnits = 0;
    const char* m_pGlExtensions = nullptr;
    TSDictionary* m_pValueDict = nullptr;
};

} // namespace tessera

#endif
