#pragma once

#include <QString>

// Hostile answers at about `size` characters, shared by the parse and the view benchmarks:
// 0 distinct pid chips in one paragraph, 1 emphasis nested to the middle, 2 opening brackets,
// 3 backtick runs of lengths cycling 1..500, 4 link starts that never end, 5 small tables with one
// row of 400 cells and 99 of one, 6 lines of list markers, 7 backtick runs each of its own length
// with no closer, 8 one table of 40 columns, 9 one code block of short lines, 10 one table of 9
// columns whose cells are each at the cell cap; shapes of many small parts, `size` being their
// count: 11 code blocks of one line, 12 tables of one cell, 13 headings, 14 one letter carrying
// that many combining marks.
inline QString hostileAnswer(int shape, qsizetype size) {
  QString text;
  text.reserve(size + 1024);
  switch (shape) {
    case 0:
      text = QStringLiteral("Chips: ");
      for (int pid = 1; text.size() < size; ++pid) text += QStringLiteral("[[pid:%1]] ").arg(pid);
      return text;
    case 1: return QString(size / 2, QLatin1Char('*')) + QStringLiteral("x") + QString(size / 2, QLatin1Char('*'));
    case 2: return QString(size, QLatin1Char('['));
    case 3:
      for (int length = 1; text.size() < size; length = length % 500 + 1) text += QString(length, QLatin1Char('`')) + QLatin1Char(' ');
      return text;
    case 4: return QStringLiteral("[a](b").repeated(size / 5);
    case 5: {
      QString table = QStringLiteral("| a |\n|---|\n|") + QStringLiteral(" x |").repeated(400) + QLatin1Char('\n');
      for (int i = 0; i < 99; ++i) table += QStringLiteral("| %1 |\n").arg(i);
      table += QLatin1Char('\n');
      while (text.size() < size) text += table;
      return text;
    }
    case 6:
      for (int n = 1; text.size() < size; n += 2) text += QStringLiteral("[[processes:%1,%2]]\n").arg(n).arg(n + 1);
      return text;
    case 7:
      for (int length = 1; text.size() < size; ++length) text += QString(length, QLatin1Char('`')) + QLatin1Char(' ');
      return text;
    case 8: {
      text = QStringLiteral("|") + QStringLiteral(" h |").repeated(40) + QStringLiteral("\n|") +
             QStringLiteral("---|").repeated(40) + QLatin1Char('\n');
      const QString row = QStringLiteral("|") + QStringLiteral(" cell |").repeated(40) + QLatin1Char('\n');
      while (text.size() < size) text += row;
      return text;
    }
    case 10: {
      text = QStringLiteral("|") + QStringLiteral(" h |").repeated(9) + QStringLiteral("\n|") +
             QStringLiteral("---|").repeated(9) + QLatin1Char('\n');
      const QString row = QStringLiteral("|") + (QLatin1Char(' ') + QStringLiteral("word ").repeated(400) + QStringLiteral("|")).repeated(9) +
                          QLatin1Char('\n');
      while (text.size() < size) text += row;
      return text;
    }
    case 11:
      for (qsizetype n = 1; n <= size; ++n) text += QStringLiteral("```\nls %1\n```\n\n").arg(n);
      return text;
    case 12:
      for (qsizetype n = 1; n <= size; ++n) text += QStringLiteral("| a |\n|---|\n| %1 |\n\n").arg(n);
      return text;
    case 13:
      for (qsizetype n = 1; n <= size; ++n) text += QStringLiteral("# %1\n").arg(n);
      return text;
    case 14: return QStringLiteral("a") + QString(size, QChar(0x0301));
    case 9:
      text = QStringLiteral("```\n");
      for (int n = 1; text.size() < size; ++n) text += QStringLiteral("line %1 of the code\n").arg(n);
      return text + QStringLiteral("```\n");
  }
  return text;
}
