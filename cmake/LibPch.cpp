// Compiles the precompiled standard headers that the libraries reuse in the
// batched builds.
