#ifndef TESSERA_TEXTURES_INTERNAL_TSEMBEDDEDPICTURE_H
#define TESSERA_TEXTURES_INTERNAL_TSEMBEDDEDPICTURE_H

#include <cstddef>
#include <memory>

#include "files/ZipUtils.h"

namespace tessera {

/**
 * The filter an embedded picture inflates through (the picture data of a
 * particle description): it keeps what the picture's decoder reads, within
 * what the picture its head announces can need at `pixelLimit`. A PNG
 * keeps its signature and the chunks the decoder reads, never the metadata
 * it passes over; a JPEG its frame, tables, scans and the application
 * segments libjpeg reads, never the other metadata nor what follows its
 * end, within twice what its frame header announces as stored; a TIFF file
 * (either byte order, classic or BigTIFF) what libtiff reads of it for its
 * picture, as libtiff's own reading of its first directory maps it (the
 * header, the directory, its values but the metadata, the strips or tiles),
 * never the metadata nor later pages (the directory's offsets counted
 * without them), or, where the file rewritten would not be read alike, the
 * whole file; within twice what the directory announces as stored, the
 * directory with the offsets and counts of its strips or tiles, and a fixed
 * allowance for the values it keeps beside them; bytes that begin no
 * picture are refused from their head.
 */
std::unique_ptr<TSInflateFilter> tsEmbeddedPictureFilter(size_t pixelLimit);

} // namespace tessera

#endif
