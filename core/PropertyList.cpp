/*
 * Turns a juce::var tree into property-list XML and back. Writing walks the tree in writeValue,
 * one tab of indent per level. Reading goes in stages: read screens the raw text for entity
 * declarations and depth, lets JUCE parse it, checks the plist wrapper, then readValue rebuilds
 * the tree. readValue keeps no depth count of its own, so the screening has to come first. A
 * refusal at any level travels up as an empty optional, so the caller gets the whole tree or
 * nothing.
 */
#include "core/PropertyList.h"

#include "core/XmlShape.h"

namespace plist
{
namespace
{
// Meant for text between tags: quotes pass unchanged, which would not do inside an attribute.
// Control characters that XML 1.0 forbids are dropped, so such a string reads back shorter than it
// was.
juce::String escaped (const juce::String& text)
{
    juce::String out;
    for (auto c : text)
    {
        if (c == '&')
            out << "&amp;";
        else if (c == '<')
            out << "&lt;";
        else if (c == '>')
            out << "&gt;";
        else if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
            continue; // not allowed in XML 1.0 at all
        else
            out << juce::String::charToString (c);
    }
    return out;
}

// Picks the element from the type the var holds and calls itself for nested values. Containers
// skip void children before the call, because a void value has no branch of its own here.
void writeValue (juce::String& out, const juce::var& value, int depth)
{
    const juce::String indent = juce::String::repeatedString ("\t", depth);

    if (auto* block = value.getBinaryData())
    {
        // Lines of 68 characters, as the system's own writer lays data out.
        const auto text = juce::Base64::toBase64 (block->getData(), block->getSize());
        out << indent << "<data>\n";
        // 150 bytes encode to 200 characters, written as lines of 68, 68 and 64. The last
        // substring stops at the end of the text, and an empty block writes no line at all.
        for (int i = 0; i < text.length(); i += 68)
            out << indent << text.substring (i, i + 68) << "\n";
        out << indent << "</data>\n";
    }
    else if (auto* object = value.getDynamicObject())
    {
        out << indent << "<dict>\n";
        for (const auto& property : object->getProperties())
        {
            // Skipped before the key goes out: a key without its value would make readValue refuse
            // the whole dictionary.
            if (property.value.isVoid())
                continue;
            out << indent << "\t<key>" << escaped (property.name.toString()) << "</key>\n";
            writeValue (out, property.value, depth + 1);
        }
        out << indent << "</dict>\n";
    }
    else if (auto* array = value.getArray())
    {
        out << indent << "<array>\n";
        // Leaving out a void item moves the later ones down: 1, void, 3 is written as two items.
        for (const auto& item : *array)
            if (!item.isVoid())
                writeValue (out, item, depth + 1);
        out << indent << "</array>\n";
    }
    else if (value.isBool())
        out << indent << ((bool) value ? "<true/>" : "<false/>") << "\n";
    else if (value.isInt() || value.isInt64())
        out << indent << "<integer>" << juce::String ((juce::int64) value) << "</integer>\n";
    else if (value.isDouble())
        out << indent << "<real>" << juce::String ((double) value, 17) << "</real>\n";
    else
        out << indent << "<string>" << escaped (value.toString()) << "</string>\n";
}

// Empty text gives an empty block, which differs from the empty optional that means bad Base64.
std::optional<juce::MemoryBlock> decodeData (const juce::String& text)
{
    // The line breaks and indentation around the encoded lines are not in the Base64 alphabet, so
    // they go before decoding.
    juce::String compact;
    for (auto c : text)
        if (!juce::CharacterFunctions::isWhitespace (c))
            compact << juce::String::charToString (c);

    juce::MemoryOutputStream bytes;
    if (!juce::Base64::convertFromBase64 (bytes, compact))
        return std::nullopt;
    return bytes.getMemoryBlock();
}

// Accepts one optional sign and 1 to 19 digits, so "+-5" and a lone "-" are refused. The limit
// applies to the digits without their sign, which makes the accepted range the same on both sides
// of zero.
std::optional<juce::int64> readInteger (const juce::String& raw)
{
    const auto text = raw.trim();
    auto digits = text.startsWithChar ('-') || text.startsWithChar ('+') ? text.substring (1) : text;
    if (digits.isEmpty() || digits.length() > 19 || !digits.containsOnly ("0123456789"))
        return std::nullopt;
    // Nineteen digits may still pass the 64-bit range: compare as text against its limit.
    if (digits.length() == 19 && digits.compare ("9223372036854775807") > 0)
        return std::nullopt;
    // The text comparison above is a numeric one because both sides have 19 digits. The value
    // therefore fits, and negating it cannot overflow.
    const auto value = digits.getLargeIntValue();
    return text.startsWithChar ('-') ? -value : value;
}

// Recurses once per dict or array level. One bad descendant refuses everything above it.
std::optional<juce::var> readValue (const juce::XmlElement& e)
{
    const auto tag = e.getTagName();

    if (tag == "dict")
    {
        auto object = std::make_unique<juce::DynamicObject>();
        // Children must alternate key, value. This holds the key still waiting for its value and
        // is null when a key is due next.
        const juce::XmlElement* pendingKey = nullptr;
        for (auto* child : e.getChildIterator())
        {
            // JUCE's parser drops whitespace-only text by default, so indentation does not show up
            // here; a text child means stray characters between elements.
            if (child->isTextElement())
                return std::nullopt;
            if (pendingKey == nullptr)
            {
                if (!child->hasTagName ("key"))
                    return std::nullopt;
                pendingKey = child;
                continue;
            }
            auto value = readValue (*child);
            if (!value)
                return std::nullopt;
            // A value under an empty key has still been checked by now, but it is not stored. With
            // a repeated key the later value replaces the earlier one.
            const auto key = pendingKey->getAllSubText();
            if (key.isNotEmpty())
                object->setProperty (key, *value);
            pendingKey = nullptr;
        }
        if (pendingKey != nullptr)
            return std::nullopt; // a key without its value
        // The var takes over the reference-counted object; until here the unique_ptr frees it on
        // each early return.
        return juce::var (object.release());
    }
    if (tag == "array")
    {
        juce::Array<juce::var> items;
        for (auto* child : e.getChildIterator())
        {
            if (child->isTextElement())
                return std::nullopt;
            auto value = readValue (*child);
            if (!value)
                return std::nullopt;
            items.add (*value);
        }
        return juce::var (items);
    }

    // Every other element holds text only.
    for (auto* child : e.getChildIterator())
        if (!child->isTextElement())
            return std::nullopt;
    const auto text = e.getAllSubText();

    if (tag == "string" || tag == "date")
        return juce::var (text);
    if (tag == "data")
    {
        auto block = decodeData (text);
        if (!block)
            return std::nullopt;
        return juce::var (*block);
    }
    if (tag == "integer")
    {
        auto value = readInteger (text);
        if (!value)
            return std::nullopt;
        return juce::var (*value);
    }
    if (tag == "real")
    {
        const auto trimmed = text.trim();
        // The character filter refuses words such as "nan" and "inf", as well as a decimal comma.
        if (trimmed.isEmpty() || !trimmed.containsOnly ("0123456789+-.eE"))
            return std::nullopt;
        return juce::var (trimmed.getDoubleValue());
    }
    if (tag == "true" || tag == "false")
        return text.trim().isEmpty() ? std::optional<juce::var> (juce::var (tag == "true")) : std::nullopt;
    // Unknown tags end here, and so does a second key in a row, which the dict branch hands over
    // as if it were a value.
    return std::nullopt;
}
} // namespace

juce::String write (const juce::var& root)
{
    juce::String out;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        << "<plist version=\"1.0\">\n";
    writeValue (out, root, 0);
    out << "</plist>\n";
    return out;
}

// Text written by write cannot trip the entity check through a string value, because escaped has
// already replaced each "<" in it.
std::optional<juce::var> read (const juce::String& text)
{
    // Entity declarations are how a small file grows without bound in an XML parser; property lists
    // never declare any.
    if (text.containsIgnoreCase ("<!ENTITY"))
        return std::nullopt;
    // The root element wraps the value, so it counts one level more.
    const auto shape = xmlshape::shapeOf (text, maxNesting + 1);
    if (shape.tooDeep || shape.irregular)
        return std::nullopt;

    juce::XmlDocument document (text);
    auto root = document.getDocumentElement();
    if (root == nullptr || !root->hasTagName ("plist"))
        return std::nullopt;

    // Stays null for an empty plist element, which is refused below just like one with two values.
    const juce::XmlElement* value = nullptr;
    for (auto* child : root->getChildIterator())
    {
        if (child->isTextElement())
            return std::nullopt;
        if (value != nullptr)
            return std::nullopt; // one root value only
        value = child;
    }
    if (value == nullptr)
        return std::nullopt;
    return readValue (*value);
}
} // namespace plist
