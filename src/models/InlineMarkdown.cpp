// A small reader of inline Markdown after the CommonMark inline rules: code spans, backslash
// escapes, autolinks and inline links are read left to right; emphasis, strong emphasis and
// strike-through are matched afterwards with the delimiter-run algorithm. HTML, entities,
// images and block syntax are not read and stay literal.
//
// Outside text can nest emphasis without limit, so no tree is built: a match adds its style to
// a span of tokens through counters, and the runs come out of one sweep. Look-ahead that may
// fail (link texts, destinations, titles, code spans inside a link) draws on a budget
// proportional to the text; once it is spent, what remains stays literal, so reading is linear.
#include "models/InlineMarkdown.h"

#include <QHash>
#include <array>
#include <vector>

namespace {

struct Token {
  enum class Kind : quint8 { text, code, link, delimiter };
  Kind kind = Kind::text;
  bool canOpen = false;
  bool canClose = false;
  QChar ch;
  int count = 0;
  int original = 0;
  QString text;             // text and code; the target of a link
  qsizetype children = -1;  // a link's runs, an index into Reader::links_
};

// How a match changes the styles from a token on.
struct StyleDelta {
  int strong = 0;
  int emphasis = 0;
  int strike = 0;
};

void appendRun(QList<InlineRun>& runs, InlineRun run) {
  if (run.text.isEmpty()) return;
  if (!runs.isEmpty()) {
    InlineRun& last = runs.last();
    if (last.strong == run.strong && last.emphasis == run.emphasis && last.code == run.code &&
        last.strike == run.strike && last.link == run.link) {
      last.text += run.text;
      return;
    }
  }
  runs.append(std::move(run));
}

bool isAsciiPunctuation(QChar c) {
  const char16_t u = c.unicode();
  return (u >= 33 && u <= 47) || (u >= 58 && u <= 64) || (u >= 91 && u <= 96) || (u >= 123 && u <= 126);
}

bool isPunctuation(QChar c) { return isAsciiPunctuation(c) || c.isPunct() || c.isSymbol(); }

constexpr int kMaxDepth = 16;
// Longest link text looked for; a longer bracketed text stays literal.
constexpr qsizetype kMaxLinkText = 2000;
// Characters of failed look-ahead allowed per character of text, plus a floor for short texts.
constexpr qsizetype kBudgetPerCharacter = 16;
constexpr qsizetype kBudgetFloor = 1 << 20;

class Reader {
 public:
  explicit Reader(const QString& text)
      : text_(text), nextClose_(text.size() + 1, -1), budget_(kBudgetFloor + kBudgetPerCharacter * text.size()) {
    for (qsizetype i = text.size() - 1; i >= 0; --i)
      nextClose_[i] = text.at(i) == QLatin1Char(']') ? i : nextClose_[i + 1];
  }

  bool failed() const { return failed_; }

  QList<InlineRun> parse(qsizetype begin, qsizetype end, int depth) {
    if (depth > kMaxDepth) {
      failed_ = true;
      return {};
    }
    std::vector<Token> tokens;
    QString pending;
    const auto flushText = [&] {
      if (pending.isEmpty()) return;
      Token token;
      token.text = pending;
      tokens.push_back(std::move(token));
      pending.clear();
    };
    qsizetype i = begin;
    while (i < end) {
      const QChar c = text_.at(i);
      if (c == QLatin1Char('\\') && i + 1 < end) {
        const QChar next = text_.at(i + 1);
        if (isAsciiPunctuation(next)) {
          pending += next;
          i += 2;
          continue;
        }
      }
      if (c == QLatin1Char('`')) {
        qsizetype run = i;
        while (run < end && text_.at(run) == QLatin1Char('`')) ++run;
        const qsizetype length = run - i;
        const qsizetype close = closingBackticks(run, end, length);
        if (close < 0) {
          pending += text_.mid(i, length);
          i = run;
          continue;
        }
        flushText();
        Token token;
        token.kind = Token::Kind::code;
        token.text = codeContent(text_.mid(run, close - run));
        tokens.push_back(std::move(token));
        i = close + length;
        continue;
      }
      if (c == QLatin1Char('<')) {
        if (const qsizetype close = autolinkEnd(i, end); close > 0) {
          flushText();
          Token token;
          token.kind = Token::Kind::link;
          token.text = text_.mid(i + 1, close - i - 1);
          token.children = addLink({InlineRun{token.text, false, false, false, false, {}}});
          tokens.push_back(std::move(token));
          i = close + 1;
          continue;
        }
      }
      if (c == QLatin1Char('[')) {
        qsizetype textEnd = -1, after = -1;
        QString destination;
        if (inlineLink(i, end, textEnd, destination, after)) {
          flushText();
          Token token;
          token.kind = Token::Kind::link;
          token.text = destination;
          token.children = addLink(parse(i + 1, textEnd, depth + 1));
          tokens.push_back(std::move(token));
          i = after;
          continue;
        }
      }
      if (c == QLatin1Char('*') || c == QLatin1Char('_') || c == QLatin1Char('~')) {
        qsizetype run = i;
        while (run < end && text_.at(run) == c) ++run;
        flushText();
        tokens.push_back(delimiterRun(i, run, begin, end));
        i = run;
        continue;
      }
      pending += c;
      ++i;
    }
    flushText();
    return build(tokens, matchEmphasis(tokens));
  }

 private:
  qsizetype closingBackticks(qsizetype from, qsizetype end, qsizetype length) const {
    // A run of this length found no closer from an earlier place to the end: none from here.
    const bool whole = end == text_.size();
    if (whole) {
      const auto known = noCloser_.constFind(length);
      if (known != noCloser_.constEnd() && *known <= from) return -1;
    }
    // A scan over the whole text is remembered, so only a scan within a part draws on the budget.
    const qsizetype found = scanBackticks(from, end, length, !whole);
    if (found < 0 && whole) noCloser_.insert(length, from);
    return found;
  }

  qsizetype scanBackticks(qsizetype from, qsizetype end, qsizetype length, bool budgeted) const {
    qsizetype i = from;
    while (i < end) {
      if (budgeted && !spend()) return -1;
      if (text_.at(i) != QLatin1Char('`')) {
        ++i;
        continue;
      }
      qsizetype run = i;
      while (run < end && text_.at(run) == QLatin1Char('`')) ++run;
      if (run - i == length) return i;
      i = run;
    }
    return -1;
  }

  static QString codeContent(QString content) {
    content.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (content.size() >= 2 && content.startsWith(QLatin1Char(' ')) && content.endsWith(QLatin1Char(' ')) &&
        !content.trimmed().isEmpty())
      content = content.mid(1, content.size() - 2);
    return content;
  }

  // "<scheme:…>": the position of ">", or -1.
  qsizetype autolinkEnd(qsizetype open, qsizetype end) const {
    qsizetype i = open + 1;
    const qsizetype schemeStart = i;
    while (i < end && i - schemeStart < 33) {
      const QChar c = text_.at(i);
      const bool letter = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
      const bool other = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+') ||
                         c == QLatin1Char('.') || c == QLatin1Char('-');
      if (i == schemeStart ? !letter : !(letter || other)) break;
      ++i;
    }
    const qsizetype schemeLength = i - schemeStart;
    if (schemeLength < 2 || schemeLength > 32 || i >= end || text_.at(i) != QLatin1Char(':')) return -1;
    for (++i; i < end; ++i) {
      const QChar c = text_.at(i);
      if (c == QLatin1Char('>')) return i;
      if (c == QLatin1Char('<') || c.isSpace() || c.category() == QChar::Other_Control) return -1;
    }
    return -1;
  }

  // "[text](destination)" or "[text](destination "title")".
  bool inlineLink(qsizetype open, qsizetype end, qsizetype& textEnd, QString& destination, qsizetype& after) const {
    // No "]" ahead, or none within reach of a sensible link text: not a link. Keeps a run of
    // brackets from costing a scan to the end for every one of them.
    const qsizetype reach = std::min(end, open + 1 + kMaxLinkText);
    const qsizetype close = nextClose_[open + 1];
    if (close < 0 || close >= reach) return false;
    int depth = 0;
    qsizetype i = open + 1;
    for (; i < reach; ++i) {
      if (!spend()) return false;
      const QChar c = text_.at(i);
      if (c == QLatin1Char('\\')) {
        ++i;
        continue;
      }
      if (c == QLatin1Char('`')) {
        qsizetype run = i;
        while (run < end && text_.at(run) == QLatin1Char('`')) ++run;
        const qsizetype close = closingBackticks(run, reach, run - i);
        i = close < 0 ? run - 1 : close + (run - i) - 1;
        continue;
      }
      if (c == QLatin1Char('[')) ++depth;
      if (c == QLatin1Char(']')) {
        if (depth == 0) break;
        --depth;
      }
    }
    if (i >= reach || i + 1 >= end || text_.at(i + 1) != QLatin1Char('(')) return false;
    textEnd = i;
    qsizetype j = i + 2;
    const auto skipSpace = [&] {
      while (j < end && spend() &&
             (text_.at(j) == QLatin1Char(' ') || text_.at(j) == QLatin1Char('\t') || text_.at(j) == QLatin1Char('\n')))
        ++j;
    };
    skipSpace();
    destination.clear();
    if (j < end && text_.at(j) == QLatin1Char('<')) {
      for (++j; j < end && text_.at(j) != QLatin1Char('>'); ++j) {
        if (!spend()) return false;
        if (text_.at(j) == QLatin1Char('\n') || text_.at(j) == QLatin1Char('<')) return false;
        if (text_.at(j) == QLatin1Char('\\') && j + 1 < end && isAsciiPunctuation(text_.at(j + 1))) ++j;
        destination += text_.at(j);
      }
      if (j >= end) return false;
      ++j;
    } else {
      int parens = 0;
      for (; j < end; ++j) {
        if (!spend()) return false;
        const QChar c = text_.at(j);
        if (c.isSpace() || c.category() == QChar::Other_Control) break;
        if (c == QLatin1Char('\\') && j + 1 < end && isAsciiPunctuation(text_.at(j + 1))) {
          destination += text_.at(++j);
          continue;
        }
        if (c == QLatin1Char('(')) ++parens;
        if (c == QLatin1Char(')')) {
          if (parens == 0) break;
          --parens;
        }
        destination += c;
      }
    }
    const qsizetype beforeTitle = j;
    skipSpace();
    if (j < end && j > beforeTitle &&
        (text_.at(j) == QLatin1Char('"') || text_.at(j) == QLatin1Char('\'') || text_.at(j) == QLatin1Char('('))) {
      const QChar close = text_.at(j) == QLatin1Char('(') ? QLatin1Char(')') : text_.at(j);
      for (++j; j < end && text_.at(j) != close; ++j) {
        if (!spend()) return false;
        if (text_.at(j) == QLatin1Char('\\')) ++j;
      }
      if (j >= end) return false;
      ++j;
      skipSpace();
    }
    if (j >= end || text_.at(j) != QLatin1Char(')')) return false;
    after = j + 1;
    return true;
  }

  Token delimiterRun(qsizetype start, qsizetype run, qsizetype begin, qsizetype end) const {
    Token token;
    token.kind = Token::Kind::delimiter;
    token.ch = text_.at(start);
    token.count = token.original = int(run - start);
    const QChar before = start > begin ? text_.at(start - 1) : QLatin1Char(' ');
    const QChar after = run < end ? text_.at(run) : QLatin1Char(' ');
    const bool beforeSpace = before.isSpace(), afterSpace = after.isSpace();
    const bool beforePunct = isPunctuation(before), afterPunct = isPunctuation(after);
    const bool left = !afterSpace && (!afterPunct || beforeSpace || beforePunct);
    const bool right = !beforeSpace && (!beforePunct || afterSpace || afterPunct);
    if (token.ch == QLatin1Char('_')) {
      token.canOpen = left && (!right || beforePunct);
      token.canClose = right && (!left || afterPunct);
    } else {
      token.canOpen = left;
      token.canClose = right;
    }
    if (token.ch == QLatin1Char('~') && token.count > 2) token.canOpen = token.canClose = false;
    return token;
  }

  static bool matches(const Token& opener, const Token& closer) {
    if (opener.kind != Token::Kind::delimiter || opener.ch != closer.ch || !opener.canOpen || opener.count == 0) return false;
    if (closer.ch == QLatin1Char('~')) return opener.count == closer.count;
    if ((opener.canClose || closer.canOpen) && (opener.original + closer.original) % 3 == 0 &&
        !(opener.original % 3 == 0 && closer.original % 3 == 0))
      return false;
    return true;
  }

  // CommonMark's delimiter-run matching over a linked list of the delimiter tokens. A match
  // drops the delimiters it wraps from the list, and a failed search raises the floor for its
  // kind of closer, so each delimiter is passed over a bounded number of times. The styles are
  // recorded as counters on the span's first token and after its last one.
  static std::vector<StyleDelta> matchEmphasis(std::vector<Token>& tokens) {
    const qsizetype n = qsizetype(tokens.size());
    std::vector<StyleDelta> deltas(n + 1);
    std::vector<qsizetype> next(n, n), prev(n, -1);
    qsizetype first = n, last = -1;
    for (qsizetype i = 0; i < n; ++i) {
      if (tokens[i].kind != Token::Kind::delimiter) continue;
      prev[i] = last;
      (last >= 0 ? next[last] : first) = i;
      last = i;
    }
    const auto unlink = [&](qsizetype at) {
      if (prev[at] >= 0) next[prev[at]] = next[at];
      if (next[at] < n) prev[next[at]] = prev[at];
    };
    // Lowest index an opener search may reach, per closer kind (CommonMark's openers_bottom).
    std::array<qsizetype, 3 * 2 * 3> bottom;
    bottom.fill(-1);
    qsizetype c = first;
    while (c < n) {
      Token& closer = tokens[c];
      if (!closer.canClose || closer.count == 0) {
        c = next[c];
        continue;
      }
      const int charIndex = closer.ch == QLatin1Char('*') ? 0 : closer.ch == QLatin1Char('_') ? 1 : 2;
      const int key = (charIndex * 2 + (closer.canOpen ? 1 : 0)) * 3 + closer.original % 3;
      const qsizetype floor = bottom[key];
      qsizetype o = prev[c];
      while (o >= 0 && o > floor && !matches(tokens[o], closer)) o = prev[o];
      if (o < 0 || o <= floor) {
        bottom[key] = prev[c];
        const qsizetype after = next[c];
        if (!closer.canOpen) unlink(c);
        c = after;
        continue;
      }
      Token& opener = tokens[o];
      const int used = closer.ch == QLatin1Char('~') ? closer.count : (opener.count >= 2 && closer.count >= 2 ? 2 : 1);
      int StyleDelta::*style = closer.ch == QLatin1Char('~') ? &StyleDelta::strike
                               : used == 2                   ? &StyleDelta::strong
                                                             : &StyleDelta::emphasis;
      deltas[o + 1].*style += 1;
      deltas[c].*style -= 1;
      opener.count -= used;
      closer.count -= used;
      next[o] = c;
      prev[c] = o;
      if (opener.count == 0) unlink(o);
      if (closer.count == 0) {
        const qsizetype after = next[c];
        unlink(c);
        c = after;
      }
    }
    return deltas;
  }

  QList<InlineRun> build(const std::vector<Token>& tokens, const std::vector<StyleDelta>& deltas) const {
    QList<InlineRun> runs;
    StyleDelta depth;
    for (size_t i = 0; i < tokens.size(); ++i) {
      depth.strong += deltas[i].strong;
      depth.emphasis += deltas[i].emphasis;
      depth.strike += deltas[i].strike;
      InlineRun style;
      style.strong = depth.strong > 0;
      style.emphasis = depth.emphasis > 0;
      style.strike = depth.strike > 0;
      const Token& token = tokens[i];
      switch (token.kind) {
        case Token::Kind::text:
        case Token::Kind::code:
          style.code = token.kind == Token::Kind::code;
          style.text = token.text;
          appendRun(runs, std::move(style));
          break;
        case Token::Kind::delimiter:
          if (token.count > 0) {
            style.text = QString(token.count, token.ch);
            appendRun(runs, std::move(style));
          }
          break;
        case Token::Kind::link:
          for (InlineRun run : links_[token.children]) {
            run.strong = run.strong || style.strong;
            run.emphasis = run.emphasis || style.emphasis;
            run.strike = run.strike || style.strike;
            if (run.link.isEmpty()) run.link = token.text;  // the innermost link wins
            appendRun(runs, std::move(run));
          }
          break;
      }
    }
    return runs;
  }

  qsizetype addLink(QList<InlineRun> runs) {
    links_.push_back(std::move(runs));
    return qsizetype(links_.size()) - 1;
  }

  bool spend() const {
    if (budget_ <= 0) return false;
    --budget_;
    return true;
  }

  const QString& text_;
  std::vector<qsizetype> nextClose_;  // the first "]" at or after each position, or -1
  mutable QHash<qsizetype, qsizetype> noCloser_;  // backtick run length -> a start with no closer after it
  mutable qsizetype budget_;
  std::vector<QList<InlineRun>> links_;
  bool failed_ = false;
};

}  // namespace

QString InlineText::plain() const {
  QString text;
  for (const InlineRun& run : runs) text += run.text;
  return text;
}

InlineText InlineText::plainText(const QString& text) {
  InlineText result;
  if (!text.isEmpty()) {
    InlineRun run;
    run.text = text;
    result.runs.append(run);
  }
  return result;
}

namespace InlineMarkdown {

std::optional<InlineText> read(const QString& text) {
  if (text.contains(QChar(0))) return std::nullopt;
  Reader reader(text);
  InlineText result;
  result.runs = reader.parse(0, text.size(), 0);
  if (reader.failed()) return std::nullopt;
  return result;
}

}  // namespace InlineMarkdown
