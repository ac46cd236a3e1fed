/*
 * Emulates the GL matrix modes in software: a mode picks one of three static stacks, and the
 * operations rewrite the top matrix of the stack that s_currentStack points to. Most entry points
 * first run the lazy setup, which seeds the stacks so that top is not null. The state is shared by
 * the whole program and has no locking.
 */
#include "math/GL/matrix.h"

namespace tessera {

namespace {
mx_mat4_stack s_modelviewStack;
mx_mat4_stack s_projectionStack;
mx_mat4_stack s_textureStack;
mx_mat4_stack* s_currentStack = nullptr;
bool s_initialized = false;

mx_mat4_stack* stackForMode(unsigned int mode)
{
    switch (mode) {
    case MX_GL_MODELVIEW:
        return &s_modelviewStack;
    case MX_GL_PROJECTION:
        return &s_projectionStack;
    case MX_GL_TEXTURE:
        return &s_textureStack;
    default:
        return nullptr;
    }
}
} // namespace

void mxGLLazyInitialize()
{
    if (s_initialized) {
        return;
    }
    // The pushed identities give the stacks a top to work on; an empty stack has a null top.
    mxMat4 identity;
    mx_mat4_stack_initialize(&s_modelviewStack);
    mx_mat4_stack_initialize(&s_projectionStack);
    mx_mat4_stack_initialize(&s_textureStack);
    s_currentStack = &s_modelviewStack;
    s_initialized = true;
    mxMat4Identity(&identity);
    mx_mat4_stack_push(&s_modelviewStack, &identity);
    mx_mat4_stack_push(&s_projectionStack, &identity);
    mx_mat4_stack_push(&s_textureStack, &identity);
}

void mxGLMatrixMode(unsigned int mode)
{
    mxGLLazyInitialize();
    mx_mat4_stack* stack = stackForMode(mode);
    if (!stack) {
        mxFatalAssert("Invalid matrix mode specified");
    }
    s_currentStack = stack;
}

void mxGLPushMatrix()
{
    mxGLLazyInitialize();
    // The push may move the storage: copy the top out first.
    mxMat4 top;
    mxMat4Assign(&top, s_currentStack->top);
    mx_mat4_stack_push(s_currentStack, &top);
}

void mxGLPopMatrix()
{
    if (!s_initialized || !s_currentStack) {
        mxFatalAssert("Cannot Pop empty matrix stack");
    }
    // The pop accepts the last matrix too and then sets top to null, so pair it with an earlier
    // mxGLPushMatrix before using top again.
    mx_mat4_stack_pop(s_currentStack);
}

void mxGLLoadIdentity()
{
    mxGLLazyInitialize();
    mxMat4Identity(s_currentStack->top);
}

void mxGLMultMatrix(const mxMat4* m)
{
    mxGLLazyInitialize();
    mxMat4Multiply(s_currentStack->top, s_currentStack->top, m);
}

void mxGLTranslatef(float x, float y, float z)
{
    mxMat4 translation;
    mxMat4Translation(&translation, x, y, z);
    // Source and destination are the same matrix, which mxMat4Multiply allows. The new factor goes
    // on the right, so it acts on a vector before the transforms already in top.
    mxMat4Multiply(s_currentStack->top, s_currentStack->top, &translation);
}

void mxGLGetMatrix(unsigned int mode, mxMat4* out)
{
    mxGLLazyInitialize();
    mx_mat4_stack* stack = stackForMode(mode);
    if (stack) {
        mxMat4Assign(out, stack->top);
    }
}

void mxGLFreeAll()
{
    if (s_initialized) {
        mx_mat4_stack_release(&s_modelviewStack);
        mx_mat4_stack_release(&s_projectionStack);
        mx_mat4_stack_release(&s_textureStack);
    }
    // Clearing the flag makes the next lazy setup rebuild the stacks, with model-view current
    // again.
    s_initialized = false;
    s_currentStack = nullptr;
}

} // namespace tessera
