// Nesting bounds of the stand-in's parsers: how deep the data would take
// GNUstep's JSON and property-list parsers, counted without recursion and
// without building anything. Plain C, so that the fuzzing lane builds it on
// its own (fuzz/).
//
// GNUstep recurses once per nesting level while it parses, builds or frees a
// value tree, so data nested thousands of levels deep overflows the stack.
// Each check answers nonzero when the data nests deeper than limit levels
// (a container within limit containers is still fine), reading the bytes as
// the parser of that format will read them: 1 when too deep, 2 when the
// parser could not read the data safely at all (it would read past its
// buffer, or never finish).
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// The bound the stand-in applies.
enum { kStandinMaxDepth = 512 };

// More objects than this in the tree a binary plist expands to (its shared
// objects counted at every place they appear: GNUstep builds each anew) is
// refused too: a few hundred bytes can otherwise expand to billions.
enum { kStandinMaxExpanded = 1 << 22 };

// The format GNUstep's propertyListWithData: picks for the bytes.
typedef enum {
  kStandinPlistBinary,         // "bplist00"
  kStandinPlistGNUstepBinary,  // GNUstep's own serialisation (first byte 0 or 1)
  kStandinPlistXML,            // "<?" after leading white space
  kStandinPlistOpenStep,       // anything else
} StandinPlistFormat;

StandinPlistFormat standinPlistFormat(const unsigned char* bytes, size_t length);

// JSON: brackets and braces outside strings.
int standinJSONTooDeep(const unsigned char* bytes, size_t length, unsigned limit);
// OpenStep (and GNUstep) text plists: parentheses, braces and brackets
// outside quoted strings and comments.
int standinOpenStepTooDeep(const unsigned char* bytes, size_t length, unsigned limit);
// Binary plists: the object graph from the top object as GNUstep reads the
// trailer; a cycle, or an expanded tree beyond kStandinMaxExpanded objects,
// counts as too deep.
int standinBinaryPlistTooDeep(const unsigned char* bytes, size_t length, unsigned limit);
// XML plists, given as the UTF-8 text the XML parser reads (after it has
// converted a declared encoding): <dict> and <array> elements as GNUstep's
// tolerant XML parser finds them (comments, CDATA, declarations, attribute
// values and self-closing tags as it reads them), and declarations nested in
// a DOCTYPE's internal subset, which that parser follows by recursion too;
// 2 for an ATTLIST declaration cut off by the end of the data.
int standinXMLPlistTooDeep(const unsigned char* bytes, size_t length, unsigned limit);

#ifdef __cplusplus
}
#endif
