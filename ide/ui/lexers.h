// Lexers of the editor: our assembly lexer as a QsciLexerCustom, and the C-like lexer with the
// keyword lists of C sources and linker scripts.
#pragma once

#include <Qsci/qscilexercpp.h>
#include <Qsci/qscilexercustom.h>

#include <string>

#include "ide/asm_lexer.h"

namespace ide {

// COLORREF 0x00BBGGRR
QColor colorref(unsigned v);

class AsmLexer : public QsciLexerCustom {
    Q_OBJECT
  public:
    explicit AsmLexer(QObject* parent = nullptr);
    const char* language() const override { return "asm"; }
    const char* lexer() const override { return nullptr; }
    QString description(int style) const override;
    void styleText(int start, int end) override;
    AsmKeywords& keywords() { return keywords_; }

  private:
    AsmKeywords keywords_;
    std::vector<std::uint8_t> styles_;
};

class ListCppLexer : public QsciLexerCPP {
    Q_OBJECT
  public:
    ListCppLexer(std::string list0, std::string list1, QObject* parent = nullptr)
        : QsciLexerCPP(parent), list0_(std::move(list0)), list1_(std::move(list1)) {}
    const char* keywords(int set) const override {
        if (set == 1) return list0_.c_str();
        if (set == 2) return list1_.c_str();
        return nullptr;
    }

  private:
    std::string list0_, list1_;
};

extern const char* const kCKeywords0;
extern const char* const kCKeywords1;
extern const char* const kLscKeywords0;
extern const char* const kLscKeywords1;

}  // namespace ide
