#pragma once

#include <string>
#include <string_view>

namespace zarnikel {

enum class FontColor { WindowText, Red };

// What the sugar page calculations may do with the page; fields are named by
// their control names. Every operation takes effect at once; ShowMessage
// returns when the user has closed the box.
class TZuckerSeite {
public:
    virtual ~TZuckerSeite() = default;
    virtual std::string Text(std::string_view field) const = 0;
    virtual void SetText(std::string_view field, std::string_view text) = 0;
    virtual void SetFontColor(std::string_view field, FontColor) = 0;
    virtual void ShowMessage(std::string_view text, std::string_view caption) = 0;
};

}  // namespace zarnikel
