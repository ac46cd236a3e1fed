#ifndef TESSERA_MATH_GL_MAT4STACK_H
#define TESSERA_MATH_GL_MAT4STACK_H

#include "math/mat4.h"

namespace tessera {

/** A growable stack of matrices; `top` points at the last pushed one. */
struct mx_mat4_stack {
    int capacity;
    int item_count;
    mxMat4* top;
    mxMat4* stack;
};

/** Room for 30 matrices, empty, no top. */
void mx_mat4_stack_initialize(mx_mat4_stack* stack);
/** Copies `m` onto the stack; grows by 50 matrices once the stack is full. */
void mx_mat4_stack_push(mx_mat4_stack* stack, const mxMat4* m);
/** Drops the top; popping an empty stack stops the program. */
void mx_mat4_stack_pop(mx_mat4_stack* stack);
/** Frees the storage; the stack is empty with no capacity afterwards. */
void mx_mat4_stack_release(mx_mat4_stack* stack);

} // namespace tessera

#endif
