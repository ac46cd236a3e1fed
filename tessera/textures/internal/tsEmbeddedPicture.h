#ifndef TESSERA_TEXTURES_INTERNAL_TSEMBEDDEDPICTURE_H
#define TESSERA_TEXTURES_INTERNAL_TSEMBEDDEDPICTURE_H

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/tsLoadCeiling.h"
#include "files/ZipUtils.h"

namespace tessera {

/** An embedded picture's filter records what it keeps once it passes over more than its picture can need. */
constexpr uint64_t kRecordAfterPictureNeed = UINT64_MAX;

/**
 * The most an embedded picture may pass over on the way to the last byte
 * its decoder reads, on every device: the most data a picture within the
 * engine's pixel budget may have (tsImageDataLimit of kImagePixelBudget,
 * some 341 MiB), whatever the GPU's largest texture side. What a picture
 * carries beside its pixels does not shrink with the GPU: a particle
 * description that loads on one GPU loads on every GPU that can hold its
 * texture.
 */
constexpr uint64_t kEmbeddedPicturePassLimit = tsLoadPictureBytes(kLoadPixelBudget);

/**
 * The filter an embedded picture inflates through (the picture data of a
 * particle description), whose inflation is charged to `budget` (which
 * outlives it): it keeps what the picture's decoder reads, within what the
 * picture its head announces can need at `pixelLimit`, so that the decoder
 * makes of it what it makes of the whole file. What the picture passes
 * over on the way to the last byte its decoder reads may come to
 * kEmbeddedPicturePassLimit; it is never held, and inflated once past
 * `recordAfter` bytes: the kept bytes that follow are recorded for the
 * inflation's second pass, which gives them rather than inflate again what
 * they come from. By default (kRecordAfterPictureNeed) that is once it
 * passes over more than the picture can need, and at least 4 MiB. The
 * record is charged to `budget` as it grows, while the most the output may
 * come to, and the most the record may still grow by, fit beside it (else
 * it is dropped, and the second pass inflates the stream again), and let
 * go as soon as it is given. What follows the last byte read is not
 * inflated.
 *
 * A PNG keeps its signature and the chunks the decoder reads, never the
 * metadata it passes over (one empty chunk stands for each run of them past
 * its image data); a JPEG its frame, tables, scans and the application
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
std::unique_ptr<TSInflateFilter> tsEmbeddedPictureFilter(size_t pixelLimit, TSCostBudget& budget,
                                                         uint64_t recordAfter = kRecordAfterPictureNeed);

} // namespace tessera

#endif
