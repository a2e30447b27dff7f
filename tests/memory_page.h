/*
 * Stands in for the sugar and acid pages without a window, keeping their fields in plain maps. A
 * test can fill `texts`, let a calculation read and write through the virtual methods, and then
 * inspect the public members. Each message box is recorded with a copy of the page at that moment,
 * so what was written before the box can be told from what came after.
 */
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "calc/acid.h"
#include "calc/zucker_seite.h"

namespace zarnikel::testing {

struct ShownBox {
    std::string text;
    std::string caption;
    bool operator==(const ShownBox&) const = default;
};

// A sugar page held in memory: field texts, font colours, and every box shown
// with a snapshot of the page as it stood while the box was open.
class MemoryZuckerSeite : public TZuckerSeite {
public:
    // The transparent std::less<> lets find() take a string_view without building a string.
    std::map<std::string, std::string, std::less<>> texts;
    std::map<std::string, FontColor, std::less<>> colors;
    std::vector<ShownBox> boxes;
    // Runs parallel to `boxes`: entry i is the page as it stood at boxes[i], which holds as long
    // as only ShowMessage extends them.
    std::vector<std::map<std::string, std::string, std::less<>>> texts_at_box;
    std::vector<std::map<std::string, FontColor, std::less<>>> colors_at_box;
    // Counts SetText calls, also those that leave a text unchanged; filling `texts` directly does
    // not count.
    int writes = 0;

    std::string Text(std::string_view field) const override {
        const auto it = texts.find(field);
        return it == texts.end() ? std::string() : it->second;
    }
    void SetText(std::string_view field, std::string_view text) override {
        texts.insert_or_assign(std::string(field), std::string(text));
        ++writes;
    }
    void SetFontColor(std::string_view field, FontColor color) override {
        colors.insert_or_assign(std::string(field), color);
    }
    void ShowMessage(std::string_view text, std::string_view caption) override {
        boxes.push_back({std::string(text), std::string(caption)});
        texts_at_box.push_back(texts);
        colors_at_box.push_back(colors);
    }
    // A field that was never coloured and one set back to WindowText look the same here.
    FontColor Color(std::string_view field) const {
        const auto it = colors.find(field);
        return it == colors.end() ? FontColor::WindowText : it->second;
    }
};

// The acid page held in memory, with the page's texts at each box shown.
class MemorySaeureSeite : public TSaeureSeite {
public:
    std::map<std::string, std::string, std::less<>> texts;
    std::vector<ShownBox> boxes;
    std::vector<std::map<std::string, std::string, std::less<>>> texts_at_box;

    std::string Text(std::string_view field) const override {
        const auto it = texts.find(field);
        return it == texts.end() ? std::string() : it->second;
    }
    void SetText(std::string_view field, std::string_view text) override {
        texts.insert_or_assign(std::string(field), std::string(text));
    }
    void ShowMessage(std::string_view text, std::string_view caption) override {
        boxes.push_back({std::string(text), std::string(caption)});
        texts_at_box.push_back(texts);
    }
};

}  // namespace zarnikel::testing
