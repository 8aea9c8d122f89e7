// In the source tree: the shared loader's declarations (packing puts that
// file itself in this place).
export * from '../loader';
