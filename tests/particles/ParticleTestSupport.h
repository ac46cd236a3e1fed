/*
 * Supplies test input as plain values built in memory. The base map from gravityDescription is
 * what radiusDescription copies and edits, and plistText turns such a map, or a caller's changed
 * copy of it, into XML text. The picture is available as raw PNG bytes and as two base64 strings
 * that can be placed in a description's text. The functions share no changeable state and can be
 * called in any order.
 */
#ifndef TESSERA_TESTS_PARTICLES_PARTICLETESTSUPPORT_H
#define TESSERA_TESTS_PARTICLES_PARTICLETESTSUPPORT_H

// Particle descriptions written as property lists, and the small pictures
// they use.

#include <map>
#include <string>

#include "particles/TSParticleSystem.h"

namespace tessera_test {

/** A 4 x 4 opaque white PNG. */
inline std::string whitePng()
{
    // An array rather than a pointer, so that sizeof gives the length of the data. The PNG holds
    // zero bytes, the first right after its 8-byte signature, where a strlen would stop.
    static const char bytes[] =
        "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x04\x00\x00\x00\x04\x08\x06"
        "\x00\x00\x00\xa9\xf1\x9e\x7e\x00\x00\x00\x16\x49\x44\x41\x54\x78\x9c\x63\xfc\xff\xff\xff\x7f\x06\x24\xc0"
        "\xc4\x80\x06\x08\x0b\x00\x00\x06\x5d\x04\x04\xde\x4c\x58\x8c\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60"
        "\x82";
    // The explicit length keeps the zero bytes; the 1 taken off is the terminator the compiler
    // adds to the literal.
    return std::string(bytes, sizeof bytes - 1);
}

/** The same PNG gzip-compressed and base64-encoded, as a description embeds it. */
constexpr const char* kWhitePngGzipBase64 =
    "H4sIAAAAAAACA+sM8HPn5ZLiYmBg4PX0cAkC0iwgzMEGJFd+nFcHpMQ8XRxDKuYk//n//389m8qBIw1sHNwMDGyxLCz3fCJ6gCoYPF39XNY5"
    "JTQBALJJ8rBPAAAA";
/** The same PNG zlib-compressed and base64-encoded. */
constexpr const char* kWhitePngZlibBase64 =
    "eJzrDPBz5+WS4mJgYOD19HAJAtIsIMzBBiRXfpxXB6TEPF0cQyrmJP/5//9/PZvKgSMNbBzcDAxssSws93wieoAqGDxd/VzWOSU0AQDEYhSD";

/** A particle description: key to text. */
using Description = std::map<std::string, std::string>;

/** The description as an XML property list of strings. */
inline std::string plistText(const Description& description)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
    // The map iterates in key order, so equal descriptions give identical text however they were
    // filled.
    for (const auto& [key, value] : description) {
        // Key and value go in without XML escaping, so neither may hold characters such as & or <.
        // Numbers and booleans are written as strings too.
        text += "  <key>" + key + "</key><string>";
        text += value;
        text += "</string>\n";
    }
    return text + "</dict>\n</plist>\n";
}

/**
 * A gravity-mode emitter using every setting, endless, with the texture
 * "white.png" beside the list.
 */
inline Description gravityDescription()
{
    // A key added here that belongs to gravity mode alone must also join the erase list in
    // radiusDescription, or it stays in the radius description.
    return Description{
        {"maxParticles", "50"},
        {"angle", "90"},
        {"angleVariance", "30"},
        {"duration", "-1"},
        {"blendFuncSource", "770"},
        {"blendFuncDestination", "771"},
        {"startColorRed", "1"},
        {"startColorGreen", "0.5"},
        {"startColorBlue", "0.25"},
        {"startColorAlpha", "1"},
        {"startColorVarianceRed", "0.1"},
        {"startColorVarianceGreen", "0.1"},
        {"startColorVarianceBlue", "0.1"},
        {"startColorVarianceAlpha", "0"},
        {"finishColorRed", "0"},
        {"finishColorGreen", "0.5"},
        {"finishColorBlue", "1"},
        {"finishColorAlpha", "0.5"},
        {"startParticleSize", "12"},
        {"startParticleSizeVariance", "4"},
        {"finishParticleSize", "6"},
        {"finishParticleSizeVariance", "2"},
        {"sourcePositionx", "0"},
        {"sourcePositiony", "0"},
        {"sourcePositionVariancex", "10"},
        {"sourcePositionVariancey", "5"},
        {"rotationStart", "0"},
        {"rotationStartVariance", "30"},
        {"rotationEnd", "90"},
        {"rotationEndVariance", "30"},
        {"emitterType", "0"},
        {"gravityx", "0"},
        {"gravityy", "-60"},
        {"speed", "120"},
        {"speedVariance", "30"},
        {"radialAcceleration", "10"},
        {"radialAccelVariance", "5"},
        {"tangentialAcceleration", "20"},
        {"tangentialAccelVariance", "5"},
        {"rotationIsDir", "false"},
        {"particleLifespan", "1.5"},
        {"particleLifespanVariance", "0.25"},
        {"textureFileName", "white.png"},
    };
}

/** The gravity description turned into a radius-mode emitter. */
inline Description radiusDescription()
{
    Description d = gravityDescription();
    // Erasing an absent key does nothing, so a misspelt name here goes unnoticed. The 43 entries
    // become 34.
    for (const char* key :
         {"gravityx", "gravityy", "speed", "speedVariance", "radialAcceleration", "radialAccelVariance",
          "tangentialAcceleration", "tangentialAccelVariance", "rotationIsDir"})
        d.erase(key);
    // Overwrites the copied "0"; the five keys after it are new, which makes 39 entries.
    d["emitterType"] = "1";
    d["maxRadius"] = "80";
    d["maxRadiusVariance"] = "10";
    d["minRadius"] = "10";
    d["rotatePerSecond"] = "180";
    d["rotatePerSecondVariance"] = "20";
    return d;
}

} // namespace tessera_test

#endif
