/*
 * Keeps matrices in one malloc'ed array, with item_count as the next free index and top derived
 * from it. A push writes first and grows afterwards, so a free slot is ready when the next push
 * arrives. Initialize must come before the other calls.
 */
#include "math/GL/mat4stack.h"

#include <cstdlib>
#include <cstring>

namespace tessera {

namespace {
constexpr int kInitialStackSize = 30;
constexpr int kStackIncrement = 50;
} // namespace

void mx_mat4_stack_initialize(mx_mat4_stack* stack)
{
    stack->stack = static_cast<mxMat4*>(std::malloc(sizeof(mxMat4) * kInitialStackSize));
    stack->capacity = kInitialStackSize;
    stack->top = nullptr;
    stack->item_count = 0;
}

void mx_mat4_stack_push(mx_mat4_stack* stack, const mxMat4* m)
{
    stack->top = &stack->stack[stack->item_count];
    mxMat4Assign(stack->top, m);
    stack->item_count++;

    // Growing moves the array, so pointers into the old one go stale and top is recomputed. The
    // 30th push fills index 29, raises capacity from 30 to 80 and sets top to index 29 of the new
    // block.
    if (stack->item_count >= stack->capacity) {
        mxMat4* old = stack->stack;
        const int oldCapacity = stack->capacity;
        stack->capacity += kStackIncrement;
        stack->stack = static_cast<mxMat4*>(std::malloc(sizeof(mxMat4) * stack->capacity));
        std::memcpy(stack->stack, old, sizeof(mxMat4) * oldCapacity);
        std::free(old);
        stack->top = &stack->stack[stack->item_count - 1];
    }
}

void mx_mat4_stack_pop(mx_mat4_stack* stack)
{
    if (stack->item_count <= 0) {
        mxFatalAssert("Cannot pop an empty stack");
    }
    stack->item_count--;
    stack->top = stack->item_count > 0 ? &stack->stack[stack->item_count - 1] : nullptr;
}

void mx_mat4_stack_release(mx_mat4_stack* stack)
{
    std::free(stack->stack);
    stack->stack = nullptr;
    stack->top = nullptr;
    stack->item_count = 0;
    stack->capacity = 0;
}

} // namespace tessera
