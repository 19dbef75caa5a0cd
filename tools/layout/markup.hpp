#ifndef LAYOUT_MARKUP_HPP
#define LAYOUT_MARKUP_HPP

#include <concepts>
#include <string>
#include <string_view>

namespace layout {

// Markup this writer made, put in as it stands.
struct Markup {
    std::string text;
};

// One element of the page, written as it is built: every attribute's value
// and every text is escaped; only Markup goes in as it stands.
//     Element("rect").set("x", 4).set("class", "head").empty()  gives  <rect x="4" class="head"/>
class Element {
public:
    explicit Element(std::string_view tag);

    Element& set(std::string_view attribute, std::string_view value);
    Element& set(std::string_view attribute, const char* value) { return set(attribute, std::string_view(value)); }
    Element& set(std::string_view attribute, const std::string& value)
    {
        return set(attribute, std::string_view(value));
    }
    template <std::integral Number> Element& set(std::string_view attribute, Number number)
    {
        return set(attribute, std::string_view(std::to_string(number)));
    }
    // Left out when empty: a large trace has thousands of steps that would carry empty ones.
    Element& set_if(std::string_view attribute, std::string_view value);

    Element& add(std::string_view text);
    Element& add(const Markup& markup);

    // The element with its end tag, or closed at once, as an SVG element may be.
    [[nodiscard]] Markup done() const;
    [[nodiscard]] Markup empty() const;
    // Its start tag alone, for content that nests as it is read, to end with ending().
    [[nodiscard]] Markup opened() const;
    [[nodiscard]] Markup ending() const;

private:
    std::string name;
    std::string start;
    std::string content;
};

// Text, escaped, as markup.
Markup text_of(std::string_view text);

inline Markup& operator+=(Markup& markup, const Markup& more)
{
    markup.text += more.text;
    return markup;
}

} // namespace layout

#endif
