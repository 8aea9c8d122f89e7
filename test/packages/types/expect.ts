// Exact type equality: true only when A and B are the same type.
export type Equal<A, B> = (<T>() => T extends A ? 1 : 2) extends <T>() => T extends B ? 1 : 2 ? true : false;
export const exact = <A, B>(value: Equal<A, B>): Equal<A, B> => value;
