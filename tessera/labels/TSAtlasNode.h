#ifndef TESSERA_LABELS_TSATLASNODE_H
#define TESSERA_LABELS_TSATLASNODE_H

#include "scene/TSNode.h"
#include "textures/TSTextureProtocol.h"

namespace tessera {

class TSTexture2D;
class TSTextureAtlas;

/**
 * Draws a run of equal cells cut from one texture with one draw call. The
 * texture is read as a grid of cells of itemWidth x itemHeight (points, or
 * pixels when the content scale factor is ignored); the node's atlas holds
 * one quad per cell shown. The cells are coloured by a shader uniform
 * carrying the node's displayed colour and opacity, not by the colours of
 * the quads' vertices.
 */
class TSAtlasNode : public TSNodeRGBA, public TSTextureProtocol {
public:
    TSAtlasNode();
    ~TSAtlasNode() override;

    /**
     * Takes the cell size and makes an atlas of `itemsToRender` quads over
     * the texture. False for a null texture, for an atlas that cannot be
     * made, and when not one whole cell fits across the texture.
     */
    bool initWithTexture(TSTexture2D* texture, unsigned int itemWidth, unsigned int itemHeight,
                         unsigned int itemsToRender);

    void draw() override;
    /** With opacity modifying RGB, the colour is multiplied by the new opacity again. */
    void setOpacity(unsigned char opacity) override;
    /** The colour as last set (before multiplication by the opacity) when opacity modifies RGB. */
    const tsColorRGB8& getColor() override;
    void setColor(const tsColorRGB8& color) override;
    void setOpacityModifyRGB(bool modify) override;
    bool isOpacityModifyRGB() override;

    virtual TSTextureAtlas* getTextureAtlas();
    /** Retains the new atlas, then releases the old one. */
    virtual void setTextureAtlas(TSTextureAtlas* textureAtlas);
    _tsBlendFunc getBlendFunc() override;
    void setBlendFunc(_tsBlendFunc blendFunc) override;
    /** Quads drawn, counted from the first. */
    virtual unsigned int getQuadsToDraw();
    virtual void setQuadsToDraw(unsigned int quadsToDraw);
    /** Writes the quads; nothing in this class. */
    virtual void updateAtlasValues();
    TSTexture2D* getTexture() override;
    void setTexture(TSTexture2D* texture) override;

    /** Read the item size as texture pixels; takes effect at the next init and layout. */
    void setIgnoreContentScaleFactor(bool ignore) { m_ignoreContentScaleFactor = ignore; }
    bool isIgnoreContentScaleFactor() const { return m_ignoreContentScaleFactor; }
    unsigned int getItemsPerRow() const { return m_itemsPerRow; }
    unsigned int getItemsPerColumn() const { return m_itemsPerColumn; }
    unsigned int getItemWidth() const { return m_itemWidth; }
    unsigned int getItemHeight() const { return m_itemHeight; }

protected:
    void updateBlendFunc();
    void computeCellCounts();

    unsigned int m_itemsPerRow;
    unsigned int m_itemsPerColumn;
    unsigned int m_itemWidth;
    unsigned int m_itemHeight;
    tsColorRGB8 m_colorUnmodified;
    TSTextureAtlas* m_textureAtlas;
    bool m_isOpacityModifyRGB;
    _tsBlendFunc m_blendFunc;
    unsigned int m_quadsToDraw;
    int m_uniformColor;
    bool m_ignoreContentScaleFactor;

private:
    TSAtlasNode(const TSAtlasNode&) = delete;
    TSAtlasNode& operator=(const TSAtlasNode&) = delete;
};

} // namespace tessera

#endif
