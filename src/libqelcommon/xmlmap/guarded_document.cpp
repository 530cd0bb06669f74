#include "libqelcommon/xmlmap/guarded_document.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr size_t kMostContinuationBytes = 3;

const char* behindTag(const char* inside) {
    const char* const end = std::strchr(inside, '>');
    return end != nullptr ? end + 1 : nullptr;
}

}  // namespace

const char* GuardedDocument::Parse(const char* text, TiXmlParsingData* previous, TiXmlEncoding encoding) {
    std::string padded = text != nullptr ? text : "";
    const size_t length = padded.size();
    padded.append(kMostContinuationBytes, '\0');

    // Most documents have too few tags to be worth a second pass.
    const bool tooDeep =
        std::count(padded.begin(), padded.end(), '<') > kMaxDepth && nestsTooDeep(padded.c_str(), encoding);
    if (tooDeep) {
        ClearError();
        SetError(TIXML_ERROR_PARSING_ELEMENT, nullptr, nullptr, encoding);
        return nullptr;
    }
    const char* const end = TiXmlDocument::Parse(padded.c_str(), previous, encoding);
    return end != nullptr ? text + std::min<size_t>(end - padded.c_str(), length) : nullptr;
}

// A dry run without the recursion. TinyXML reads every token itself, because its idea of where one ends
// is not the standard's: an end tag can hide in a character reference, or behind a UTF-8 lead byte.
bool GuardedDocument::nestsTooDeep(const char* text, TiXmlEncoding encoding) {
    if (encoding == TIXML_ENCODING_UNKNOWN && std::string_view{text}.starts_with(kByteOrderMark)) {
        encoding = TIXML_ENCODING_UTF8;
    }
    int depth = 0;
    while (depth <= kMaxDepth && (text = SkipWhiteSpace(text, encoding)) != nullptr && *text != '\0') {
        const std::unique_ptr<TiXmlNode> node{Identify(text, encoding)};
        if (!node) {
            text = TiXmlText{""}.Parse(text, nullptr, encoding);
        } else if (depth > 0 && text[1] == '/') {
            --depth;
            text = behindTag(text);
        } else if (node->ToElement() != nullptr) {
            const char* const end = skipToEndOfTag(text, encoding);
            depth += *end == '>' ? 1 : 0;
            text = behindTag(end);
        } else {
            text = node->Parse(text, nullptr, encoding);
            if (depth == 0 && encoding == TIXML_ENCODING_UNKNOWN && node->ToDeclaration() != nullptr) {
                encoding = encodingOf(*node->ToDeclaration());
            }
        }
    }
    return depth > kMaxDepth;
}

// The "/" or ">" that ends a start tag; an empty text when the tag is malformed.
const char* GuardedDocument::skipToEndOfTag(const char* tag, TiXmlEncoding encoding) {
    std::string name;
    const char* text = ReadName(SkipWhiteSpace(tag + 1, encoding), &name, encoding);
    while ((text = SkipWhiteSpace(text, encoding)) != nullptr && *text != '/' && *text != '>') {
        text = TiXmlAttribute{}.Parse(text, nullptr, encoding);
    }
    return text != nullptr ? text : "";
}

TiXmlEncoding GuardedDocument::encodingOf(const TiXmlDeclaration& declaration) {
    const char* const name = declaration.Encoding();
    const auto startsWith = [name](const char* prefix) {
        return StringEqual(name, prefix, /*ignoreCase=*/true, TIXML_ENCODING_UNKNOWN);
    };
    return *name == '\0' || startsWith("UTF-8") || startsWith("UTF8") ? TIXML_ENCODING_UTF8 : TIXML_ENCODING_LEGACY;
}
