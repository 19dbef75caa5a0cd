/*
 * Builds markup by appending strings: attributes gather in the start tag, children in the content,
 * and const finishers join them into a copy.
 */
#include "markup.hpp"

#include "wording.hpp"

namespace layout {

// The closing bracket is left off so that set() can still append attributes.
Element::Element(std::string_view tag) : name(tag), start("<" + std::string(tag)) {}

Element& Element::set(std::string_view attribute, std::string_view value)
{
    // Setting an attribute twice writes it twice; nothing is replaced.
    start.append(" ").append(attribute).append("=\"").append(escaped(value)).append("\"");
    return *this;
}

Element& Element::set_if(std::string_view attribute, std::string_view value)
{
    return value.empty() ? *this : set(attribute, value);
}

Element& Element::add(std::string_view text)
{
    content += escaped(text);
    return *this;
}

Element& Element::add(const Markup& markup)
{
    content += markup.text;
    return *this;
}

Markup Element::done() const
{
    return {start + ">" + content + "</" + name + ">"};
}

Markup Element::opened() const
{
    return {start + ">"};
}

Markup Element::ending() const
{
    return {"</" + name + ">"};
}

Markup text_of(std::string_view text)
{
    return {escaped(text)};
}

// Anything given to add() is left out, as in opened().
Markup Element::empty() const
{
    return {start + "/>"};
}

} // namespace layout
