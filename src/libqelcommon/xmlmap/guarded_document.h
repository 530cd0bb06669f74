#pragma once

#include <tinyxml.h>

// A TinyXML document that can be given any bytes. On its own TinyXML recurses once for each level of
// nesting, and steps over the terminator of a text that ends inside a UTF-8 sequence.
class GuardedDocument : public TiXmlDocument {
public:
    // More open elements than this are a parse error.
    static constexpr int kMaxDepth = 256;

    // LoadFile comes through here too.
    const char* Parse(const char* text, TiXmlParsingData* previous, TiXmlEncoding encoding) override;

private:
    bool nestsTooDeep(const char* text, TiXmlEncoding encoding);
    static const char* skipToEndOfTag(const char* tag, TiXmlEncoding encoding);
    static TiXmlEncoding encodingOf(const TiXmlDeclaration& declaration);
};
