// A small reader of inline Markdown after the CommonMark inline rules: code spans, backslash
// escapes, autolinks and inline links are read left to right; emphasis, strong emphasis and
// strike-through are matched afterwards with the delimiter-run algorithm. HTML, entities,
// images and block syntax are not read and stay literal.
#include "models/InlineMarkdown.h"

#include <QHash>
#include <vector>

namespace {

struct Node {
  enum class Kind { text, code, emphasis, strong, strike, link };
  Kind kind = Kind::text;
  QString text;  // text and code
  QString link;
  std::vector<Node> children;
};

struct Token {
  bool delimiter = false;
  Node node;  // when not a delimiter
  QChar ch;
  int count = 0;
  int original = 0;
  bool canOpen = false;
  bool canClose = false;
};

bool isAsciiPunctuation(QChar c) {
  const char16_t u = c.unicode();
  return (u >= 33 && u <= 47) || (u >= 58 && u <= 64) || (u >= 91 && u <= 96) || (u >= 123 && u <= 126);
}

bool isPunctuation(QChar c) { return isAsciiPunctuation(c) || c.isPunct() || c.isSymbol(); }

constexpr int kMaxDepth = 16;
// Longest link text looked for; a longer bracketed text stays literal.
constexpr qsizetype kMaxLinkText = 2000;

class Reader {
 public:
  explicit Reader(const QString& text) : text_(text), nextClose_(text.size() + 1, -1) {
    for (qsizetype i = text.size() - 1; i >= 0; --i)
      nextClose_[i] = text.at(i) == QLatin1Char(']') ? i : nextClose_[i + 1];
  }

  bool failed() const { return failed_; }

  std::vector<Node> parse(qsizetype begin, qsizetype end, int depth) {
    if (depth > kMaxDepth) {
      failed_ = true;
      return {};
    }
    std::vector<Token> tokens;
    QString pending;
    const auto flushText = [&] {
      if (pending.isEmpty()) return;
      Token token;
      token.node.text = pending;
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
        token.node.kind = Node::Kind::code;
        token.node.text = codeContent(text_.mid(run, close - run));
        tokens.push_back(std::move(token));
        i = close + length;
        continue;
      }
      if (c == QLatin1Char('<')) {
        if (const qsizetype close = autolinkEnd(i, end); close > 0) {
          flushText();
          Token token;
          token.node.kind = Node::Kind::link;
          token.node.link = text_.mid(i + 1, close - i - 1);
          Node label;
          label.text = token.node.link;
          token.node.children.push_back(label);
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
          token.node.kind = Node::Kind::link;
          token.node.link = destination;
          token.node.children = parse(i + 1, textEnd, depth + 1);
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
    return matchEmphasisAndBuild(tokens);
  }

 private:
  qsizetype closingBackticks(qsizetype from, qsizetype end, qsizetype length) const {
    // A run of this length found no closer from an earlier place to the end: none from here.
    const bool whole = end == text_.size();
    if (whole) {
      const auto known = noCloser_.constFind(length);
      if (known != noCloser_.constEnd() && *known <= from) return -1;
    }
    const qsizetype found = scanBackticks(from, end, length);
    if (found < 0 && whole) noCloser_.insert(length, from);
    return found;
  }

  qsizetype scanBackticks(qsizetype from, qsizetype end, qsizetype length) const {
    qsizetype i = from;
    while (i < end) {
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
      while (j < end && (text_.at(j) == QLatin1Char(' ') || text_.at(j) == QLatin1Char('\t') || text_.at(j) == QLatin1Char('\n'))) ++j;
    };
    skipSpace();
    destination.clear();
    if (j < end && text_.at(j) == QLatin1Char('<')) {
      for (++j; j < end && text_.at(j) != QLatin1Char('>'); ++j) {
        if (text_.at(j) == QLatin1Char('\n') || text_.at(j) == QLatin1Char('<')) return false;
        if (text_.at(j) == QLatin1Char('\\') && j + 1 < end && isAsciiPunctuation(text_.at(j + 1))) ++j;
        destination += text_.at(j);
      }
      if (j >= end) return false;
      ++j;
    } else {
      int parens = 0;
      for (; j < end; ++j) {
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
      for (++j; j < end && text_.at(j) != close; ++j)
        if (text_.at(j) == QLatin1Char('\\')) ++j;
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
    token.delimiter = true;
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
    if (opener.ch != closer.ch || !opener.canOpen || opener.count == 0) return false;
    if (closer.ch == QLatin1Char('~')) return opener.count == closer.count;
    if ((opener.canClose || closer.canOpen) && (opener.original + closer.original) % 3 == 0 &&
        !(opener.original % 3 == 0 && closer.original % 3 == 0))
      return false;
    return true;
  }

  // Matches delimiter runs over a linked list of the tokens, so each match costs only the
  // tokens it wraps. The wrapped content takes the slot of the first token after the opener.
  static std::vector<Node> matchEmphasisAndBuild(std::vector<Token>& tokens) {
    const qsizetype n = tokens.size();
    std::vector<qsizetype> next(n), prev(n);
    for (qsizetype i = 0; i < n; ++i) {
      next[i] = i + 1;
      prev[i] = i - 1;
    }
    // Lowest index an opener search may reach, per closer kind (CommonMark's openers_bottom).
    QHash<int, qsizetype> bottom;
    qsizetype c = 0;
    while (c < n) {
      Token& closer = tokens[c];
      if (!closer.delimiter || !closer.canClose || closer.count == 0) {
        c = next[c];
        continue;
      }
      const int key = closer.ch.unicode() * 8 + (closer.canOpen ? 4 : 0) + closer.original % 3;
      const qsizetype floor = bottom.value(key, -1);
      qsizetype o = prev[c];
      while (o > floor && !(tokens[o].delimiter && matches(tokens[o], closer))) o = prev[o];
      if (o <= floor) {
        bottom.insert(key, prev[c]);
        c = next[c];
        continue;
      }
      if (next[o] == c) {  // nothing to wrap; runs are maximal, so this does not occur
        c = next[c];
        continue;
      }
      Token& opener = tokens[o];
      const int used = closer.ch == QLatin1Char('~') ? closer.count : (opener.count >= 2 && closer.count >= 2 ? 2 : 1);
      Node wrapped;
      wrapped.kind = closer.ch == QLatin1Char('~') ? Node::Kind::strike
                     : used == 2                   ? Node::Kind::strong
                                                   : Node::Kind::emphasis;
      for (qsizetype i = next[o]; i != c; i = next[i]) appendNode(tokens[i], wrapped.children);
      opener.count -= used;
      closer.count -= used;
      const qsizetype slot = next[o];
      tokens[slot] = Token{};
      tokens[slot].node = std::move(wrapped);
      next[slot] = c;
      prev[c] = slot;
    }
    std::vector<Node> nodes;
    for (qsizetype i = 0; i < n; i = next[i]) appendNode(tokens[i], nodes);
    return nodes;
  }

  static void appendNode(Token& token, std::vector<Node>& nodes) {
    if (!token.delimiter) {
      nodes.push_back(std::move(token.node));
    } else if (token.count > 0) {
      Node text;
      text.text = QString(token.count, token.ch);
      nodes.push_back(std::move(text));
    }
  }

  const QString& text_;
  std::vector<qsizetype> nextClose_;  // the first "]" at or after each position, or -1
  mutable QHash<qsizetype, qsizetype> noCloser_;  // backtick run length -> a start with no closer after it
  bool failed_ = false;
};

void flatten(const std::vector<Node>& nodes, InlineRun style, InlineText& out) {
  for (const Node& node : nodes) {
    InlineRun run = style;
    switch (node.kind) {
      case Node::Kind::text:
      case Node::Kind::code:
        run.code = style.code || node.kind == Node::Kind::code;
        run.text = node.text;
        if (run.text.isEmpty()) break;
        if (!out.runs.isEmpty()) {
          InlineRun& last = out.runs.last();
          InlineRun probe = last;
          probe.text = run.text;
          if (probe == run) {
            last.text += run.text;
            break;
          }
        }
        out.runs.append(run);
        break;
      case Node::Kind::emphasis: run.emphasis = true; flatten(node.children, run, out); break;
      case Node::Kind::strong: run.strong = true; flatten(node.children, run, out); break;
      case Node::Kind::strike: run.strike = true; flatten(node.children, run, out); break;
      case Node::Kind::link: run.link = node.link; flatten(node.children, run, out); break;
    }
  }
}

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
  const std::vector<Node> nodes = reader.parse(0, text.size(), 0);
  if (reader.failed()) return std::nullopt;
  InlineText result;
  flatten(nodes, InlineRun{}, result);
  return result;
}

}  // namespace InlineMarkdown
