#ifndef TESSERA_SPRITE_NODES_TSTEXTUREPROTOCOL_H
#define TESSERA_SPRITE_NODES_TSTEXTUREPROTOCOL_H

#include <GLES2/gl2.h>

namespace tessera {

class TSTexture2D;

/** A blend pair: source and destination factors (GL enums). */
struct _tsBlendFunc {
    GLenum src;
    GLenum dst;
};

/** The index of a sprite that has no slot in an atlas. */
constexpr unsigned int kAtlasIndexNone = 0xFFFFFFFFu;

/** Nodes drawn with a blend pair. */
class TSBlendProtocol {
public:
    virtual void setBlendFunc(_tsBlendFunc blendFunc) = 0;
    virtual _tsBlendFunc getBlendFunc() = 0;

protected:
    ~TSBlendProtocol() = default;
};

/** Nodes drawn from a texture with a blend pair. */
class TSTextureProtocol : public TSBlendProtocol {
public:
    virtual TSTexture2D* getTexture() = 0;
    virtual void setTexture(TSTexture2D* texture) = 0;

protected:
    ~TSTextureProtocol() = default;
};

} // namespace tessera

#endif
