#pragma once

#include <QList>
#include <QString>

// One lexical unit of T-SQL text. Identifiers keep their spelling; quoted forms ([x], "x") and
// string literals ('..', N'..') carry their content without quotes, so rewriting never has to
// look inside them again.
struct SqlToken
{
    enum Kind
    {
        Word,     // keyword or plain identifier
        Quoted,   // [name] or "name"
        TempName, // #name, a temporary table
        String,   // '...' or N'...'
        Number,
        Variable,    // @name or @@name (text holds the whole spelling)
        Placeholder, // ?
        Symbol,      // operator or punctuation
    };

    Kind kind = Symbol;
    QString text;
    int position = 0;         // offset in the source text
    int end = -1;             // offset just past the token
    bool spaceBefore = false; // white space or a comment preceded it
    bool lineStart = false;   // first token of its line

    bool isWord(QLatin1String word) const
    {
        return kind == Word && text.compare(word, Qt::CaseInsensitive) == 0;
    }
    bool isSymbol(QLatin1String symbol) const { return kind == Symbol && text == symbol; }
    // A name: plain word, quoted name or temporary table.
    bool isName() const { return kind == Word || kind == Quoted || kind == TempName; }
};

using SqlTokens = QList<SqlToken>;
