// Compiles the precompiled standard headers that every library unit reuses.
