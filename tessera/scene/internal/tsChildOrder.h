#ifndef TESSERA_BASE_NODES_INTERNAL_TSCHILDORDER_H
#define TESSERA_BASE_NODES_INTERNAL_TSCHILDORDER_H

// What sorting children costs (TSNode::sortAllChildren), for measuring it.

#include <cstdint>

namespace tessera {

/** How many comparisons of two children the sorts of this process have made. */
uint64_t tsChildComparisons();

} // namespace tessera

#endif
