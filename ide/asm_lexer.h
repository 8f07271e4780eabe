// Syntax colouring of assembly sources: character classes, keyword lists and the run-based
// lexer. Style numbers are the editor's; the view applies the styles this computes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace ide {

enum AsmStyle : int {
    kAsmDefault = 0,
    kAsmComment = 1,
    kAsmNumber = 2,
    kAsmString = 3,
    kAsmOperator = 4,
    kAsmIdentifier = 5,
    kAsmInstruction = 6,
    kAsmList1 = 7,
    kAsmRegister = 8,
    kAsmDirective = 9,
    kAsmList3 = 10,
    kAsmCharacter = 12,
    kAsmStringEol = 13,
};

// Keyword texts of assembly sources: list 0 mnemonics, list 1 empty, list 2 registers.
extern const char* const kAsmInstructionWords;
extern const char* const kAsmRegisterWords;

bool edit_is_swedish_letter(unsigned char c);
bool edit_asm_is_word_char(unsigned char c);
bool edit_asm_is_word_start(unsigned char c);
bool edit_asm_is_operator(unsigned char c);

class WordList {
  public:
    WordList() = default;
    explicit WordList(std::string_view blank_separated);
    bool contains(std::string_view word) const { return words_.count(std::string(word)) != 0; }
    bool empty() const { return words_.empty(); }

  private:
    std::unordered_set<std::string> words_;
};

struct AsmKeywords {
    WordList lists[4];
    // The assembler's own keyword test (directives, preprocessor words); may be unset.
    std::function<int(std::string_view)> is_keyword;
    static AsmKeywords standard();
};

// Whether a word is a mnemonic or a directive by the keyword lists (any letter case): the word
// of an indented statement, where any other first word is a label.
bool edit_asm_is_statement_word(std::string_view word, const AsmKeywords& keywords);

// Colours [start, start + length) of the document bytes. styles receives one style per byte of
// the range. initial_style is the style of the byte before the range (0 at the text start).
void edit_asm_lexer_colourise(std::string_view doc, std::size_t start, std::size_t length,
                              int initial_style, const AsmKeywords& keywords,
                              std::vector<std::uint8_t>& styles);

}  // namespace ide
