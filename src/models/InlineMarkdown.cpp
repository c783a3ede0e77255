// A small reader of inline Markdown after the CommonMark inline rules: code spans, backslash
// escapes, autolinks and inline links are read left to right; emphasis, strong emphasis and
// strike-through are matched afterwards with the delimiter-run algorithm. HTML, entities,
// images and block syntax are not read and stay literal.
//
// Outside text can nest emphasis without limit, so no tree is built: a match adds its style to
// a span of tokens through counters, and the runs come out of one sweep. Look-ahead that may
// fail (link texts, destinations, titles, code spans inside a link) draws on a budget
// proportional to the text; once it is spent, what remains stays literal, so reading is linear.
// Past a bound on delimiter runs, the rest stay literal too, which bounds the memory.
#include "models/InlineMarkdown.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <limits>
#include <vector>

namespace {

// Small and trivially copyable: a long answer has millions of tokens. Characters live in the
// reader's buffer; a token names its stretch of it.
struct Token {
  enum class Kind : quint8 { text, code, link, delimiter };
  Kind kind = Kind::text;
  bool canOpen = false;
  bool canClose = false;
  quint8 original = 0;  // the run's length modulo 3, all the matching rules ask of it
  char16_t ch = 0;
  qint32 count = 0;
  // text and code: their characters in the buffer; link: its index in Reader::links_;
  // delimiter: its index among the delimiters
  qint32 start = 0;
  qint32 length = 0;
};

// A delimiter during matching: its neighbours among the delimiters still open, and, once it
// takes part in a match, where its style counts are.
struct Delimiter {
  qint32 token = 0;
  qint32 prev = -1;
  qint32 next = -1;
  qint32 styles = -1;
};

// The styles a delimiter opens (after it) and closes (before it), as counts: strong,
// emphasis, strike.
struct StyleCounts {
  qint32 opens[3] = {0, 0, 0};
  qint32 closes[3] = {0, 0, 0};
};

struct Link {
  QString target;
  QList<InlineRun> runs;
};

bool sameStyle(const InlineRun& a, const InlineRun& b) {
  return a.strong == b.strong && a.emphasis == b.emphasis && a.code == b.code && a.strike == b.strike &&
         a.link == b.link;
}

// Appends characters in a style, joining the last run when it has the same style.
void appendText(QList<InlineRun>& runs, const InlineRun& style, QStringView text) {
  if (text.isEmpty()) return;
  if (!runs.isEmpty() && sameStyle(runs.last(), style)) {
    runs.last().text.append(text);
    return;
  }
  InlineRun run = style;
  run.text = text.toString();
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
// Delimiter runs and code spans read per text; later ones stay literal. Far above any real
// answer, and keeps the memory small for one made of nothing else.
constexpr qsizetype kMaxDelimiterRuns = 200000;
// Characters of failed look-ahead allowed per character of text, plus a floor for short texts.
constexpr qsizetype kBudgetPerCharacter = 4;
constexpr qsizetype kBudgetFloor = 1 << 20;

class Reader {
 public:
  explicit Reader(const QString& text)
      : text_(text), nextClose_(text.size() + 1, -1), budget_(kBudgetFloor + kBudgetPerCharacter * text.size()) {
    chars_.reserve(text.size());
    for (qsizetype i = text.size() - 1; i >= 0; --i)
      nextClose_[i] = text.at(i) == QLatin1Char(']') ? i : nextClose_[i + 1];
  }

  bool failed() const { return failed_; }

  QList<InlineRun> parse(qsizetype begin, qsizetype end, int depth) {
    if (depth > kMaxDepth) {
      failed_ = true;
      return {};
    }
    // Sized once from a count of the delimiter runs (each may bring a text token after it), so
    // the vectors of a long answer are not copied as they grow.
    qsizetype runs = 0;
    for (qsizetype i = begin; i < end; ++i) {
      const char16_t u = text_.at(i).unicode();
      if ((u == u'*' || u == u'_' || u == u'~') && (i == begin || text_.at(i - 1).unicode() != u)) ++runs;
    }
    std::vector<Token> tokens;
    tokens.reserve(size_t(2 * std::min(runs, kMaxDelimiterRuns) + 1));
    qsizetype pending = -1;  // where the text not yet in a token starts in chars_
    const auto flushText = [&] {
      if (pending < 0) return;
      Token token;
      token.start = qint32(pending);
      token.length = qint32(chars_.size() - pending);
      tokens.push_back(token);
      pending = -1;
    };
    const auto addText = [&](auto text) {
      if (pending < 0) pending = chars_.size();
      chars_.append(text);
    };
    qsizetype i = begin;
    while (i < end) {
      const QChar c = text_.at(i);
      if (c == QLatin1Char('\\') && i + 1 < end) {
        const QChar next = text_.at(i + 1);
        if (isAsciiPunctuation(next)) {
          addText(next);
          i += 2;
          continue;
        }
      }
      if (c == QLatin1Char('`')) {
        qsizetype run = i;
        while (run < end && text_.at(run) == QLatin1Char('`')) ++run;
        const qsizetype length = run - i;
        const qsizetype close = delimiters_ < kMaxDelimiterRuns ? closingBackticks(run, end, length) : -1;
        if (close < 0) {
          addText(QStringView(text_).mid(i, length));
          i = run;
          continue;
        }
        ++delimiters_;
        flushText();
        Token token;
        token.kind = Token::Kind::code;
        store(token, codeContent(text_.mid(run, close - run)));
        tokens.push_back(token);
        i = close + length;
        continue;
      }
      if (c == QLatin1Char('<')) {
        if (const qsizetype close = autolinkEnd(i, end); close > 0) {
          flushText();
          Token token;
          token.kind = Token::Kind::link;
          const QString target = text_.mid(i + 1, close - i - 1);
          token.start = addLink(target, {InlineRun{target, false, false, false, false, {}}});
          tokens.push_back(token);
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
          token.start = addLink(destination, parse(i + 1, textEnd, depth + 1));
          tokens.push_back(token);
          i = after;
          continue;
        }
      }
      if (c == QLatin1Char('*') || c == QLatin1Char('_') || c == QLatin1Char('~')) {
        qsizetype run = i;
        while (run < end && text_.at(run) == c) ++run;
        if (delimiters_ < kMaxDelimiterRuns) {
          ++delimiters_;
          flushText();
          tokens.push_back(delimiterRun(i, run, begin, end));
        } else {
          addText(QStringView(text_).mid(i, run - i));
        }
        i = run;
        continue;
      }
      addText(c);
      ++i;
    }
    flushText();
    std::vector<StyleCounts> styles;
    const std::vector<Delimiter> marks = matchEmphasis(tokens, styles);
    return build(tokens, marks, styles);
  }

 private:
  qsizetype closingBackticks(qsizetype from, qsizetype end, qsizetype length) const {
    // To the end of the text, the closer is looked up in an index of every backtick run by its
    // length, made in one pass: linear whatever the mix of run lengths. Only a scan within a
    // part draws on the budget.
    if (end != text_.size()) return scanBackticks(from, end, length, true);
    if (!runsIndexed_) indexRuns();
    const auto found = runsByLength_.constFind(length);
    if (found == runsByLength_.constEnd()) return -1;
    const auto next = std::lower_bound(found->begin(), found->end(), from);
    return next == found->end() ? -1 : *next;
  }

  void indexRuns() const {
    runsIndexed_ = true;
    for (qsizetype i = 0; i < text_.size();) {
      if (text_.at(i) != QLatin1Char('`')) {
        ++i;
        continue;
      }
      qsizetype run = i;
      while (run < text_.size() && text_.at(run) == QLatin1Char('`')) ++run;
      runsByLength_[run - i].push_back(i);
      i = run;
    }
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
    // Only the extent is found here; the target is copied once the link is certain, so a
    // failed attempt costs no copying.
    qsizetype destinationStart = j, destinationEnd = j;
    if (j < end && text_.at(j) == QLatin1Char('<')) {
      destinationStart = j + 1;
      for (++j; j < end && text_.at(j) != QLatin1Char('>'); ++j) {
        if (!spend()) return false;
        if (text_.at(j) == QLatin1Char('\n') || text_.at(j) == QLatin1Char('<')) return false;
        if (text_.at(j) == QLatin1Char('\\') && j + 1 < end && isAsciiPunctuation(text_.at(j + 1))) ++j;
      }
      if (j >= end) return false;
      destinationEnd = j;
      ++j;
    } else {
      int parens = 0;
      for (; j < end; ++j) {
        if (!spend()) return false;
        const QChar c = text_.at(j);
        if (c.isSpace() || c.category() == QChar::Other_Control) break;
        if (c == QLatin1Char('\\') && j + 1 < end && isAsciiPunctuation(text_.at(j + 1))) {
          ++j;
          continue;
        }
        if (c == QLatin1Char('(')) ++parens;
        if (c == QLatin1Char(')')) {
          if (parens == 0) break;
          --parens;
        }
      }
      destinationEnd = j;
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
    destination.clear();
    destination.reserve(destinationEnd - destinationStart);
    for (qsizetype k = destinationStart; k < destinationEnd; ++k) {
      if (text_.at(k) == QLatin1Char('\\') && k + 1 < destinationEnd && isAsciiPunctuation(text_.at(k + 1))) ++k;
      destination += text_.at(k);
    }
    return true;
  }

  Token delimiterRun(qsizetype start, qsizetype run, qsizetype begin, qsizetype end) const {
    Token token;
    token.kind = Token::Kind::delimiter;
    token.ch = text_.at(start).unicode();
    token.count = qint32(run - start);
    token.original = quint8(token.count % 3);
    const QChar before = start > begin ? text_.at(start - 1) : QLatin1Char(' ');
    const QChar after = run < end ? text_.at(run) : QLatin1Char(' ');
    const bool beforeSpace = before.isSpace(), afterSpace = after.isSpace();
    const bool beforePunct = isPunctuation(before), afterPunct = isPunctuation(after);
    const bool left = !afterSpace && (!afterPunct || beforeSpace || beforePunct);
    const bool right = !beforeSpace && (!beforePunct || afterSpace || afterPunct);
    if (token.ch == u'_') {
      token.canOpen = left && (!right || beforePunct);
      token.canClose = right && (!left || afterPunct);
    } else {
      token.canOpen = left;
      token.canClose = right;
    }
    if (token.ch == u'~' && token.count > 2) token.canOpen = token.canClose = false;
    return token;
  }

  static bool matches(const Token& opener, const Token& closer) {
    if (opener.kind != Token::Kind::delimiter || opener.ch != closer.ch || !opener.canOpen || opener.count == 0) return false;
    if (closer.ch == u'~') return opener.count == closer.count;
    if ((opener.canClose || closer.canOpen) && (opener.original + closer.original) % 3 == 0 &&
        !(opener.original % 3 == 0 && closer.original % 3 == 0))
      return false;
    return true;
  }

  // CommonMark's delimiter-run matching over a linked list of the delimiters. A match drops
  // the delimiters it wraps from the list, and a failed search raises the floor for its kind of
  // closer, so each delimiter is passed over a bounded number of times. A match counts its
  // style as opened after the opener and closed before the closer; the sweep adds them up.
  static std::vector<Delimiter> matchEmphasis(std::vector<Token>& tokens, std::vector<StyleCounts>& styles) {
    std::vector<Delimiter> marks;
    marks.reserve(size_t(std::count_if(tokens.begin(), tokens.end(),
                                       [](const Token& t) { return t.kind == Token::Kind::delimiter; })));
    for (size_t i = 0; i < tokens.size(); ++i) {
      if (tokens[i].kind != Token::Kind::delimiter) continue;
      tokens[i].start = qint32(marks.size());
      Delimiter slot;
      slot.token = qint32(i);
      slot.prev = qint32(marks.size()) - 1;
      slot.next = qint32(marks.size()) + 1;
      marks.push_back(slot);
    }
    const qint32 n = qint32(marks.size());
    styles.reserve(marks.size());  // pages that stay untouched cost nothing
    const auto unlink = [&](qint32 at) {
      if (marks[at].prev >= 0) marks[marks[at].prev].next = marks[at].next;
      if (marks[at].next < n) marks[marks[at].next].prev = marks[at].prev;
    };
    const auto token = [&](qint32 at) -> Token& { return tokens[size_t(marks[at].token)]; };
    // Lowest slot an opener search may reach, per closer kind (CommonMark's openers_bottom).
    std::array<qint32, 3 * 2 * 3> bottom;
    bottom.fill(-1);
    qint32 c = 0;
    while (c < n) {
      Token& closer = token(c);
      if (!closer.canClose || closer.count == 0) {
        c = marks[c].next;
        continue;
      }
      const int charIndex = closer.ch == u'*' ? 0 : closer.ch == u'_' ? 1 : 2;
      const int key = (charIndex * 2 + (closer.canOpen ? 1 : 0)) * 3 + closer.original % 3;
      const qint32 floor = bottom[key];
      qint32 o = marks[c].prev;
      while (o >= 0 && o > floor && !matches(token(o), closer)) o = marks[o].prev;
      if (o < 0 || o <= floor) {
        bottom[key] = marks[c].prev;
        const qint32 after = marks[c].next;
        if (!closer.canOpen) unlink(c);
        c = after;
        continue;
      }
      Token& opener = token(o);
      const int used = closer.ch == u'~' ? closer.count : (opener.count >= 2 && closer.count >= 2 ? 2 : 1);
      const int style = closer.ch == u'~' ? 2 : used == 2 ? 0 : 1;
      for (const qint32 at : {o, c})
        if (marks[at].styles < 0) {
          marks[at].styles = qint32(styles.size());
          styles.emplace_back();
        }
      ++styles[size_t(marks[o].styles)].opens[style];
      ++styles[size_t(marks[c].styles)].closes[style];
      opener.count -= used;
      closer.count -= used;
      marks[o].next = c;
      marks[c].prev = o;
      if (opener.count == 0) unlink(o);
      if (closer.count == 0) {
        const qint32 after = marks[c].next;
        unlink(c);
        c = after;
      }
    }
    return marks;
  }

  QList<InlineRun> build(const std::vector<Token>& tokens, const std::vector<Delimiter>& marks,
                         const std::vector<StyleCounts>& styles) const {
    QList<InlineRun> runs;
    qint64 depth[3] = {0, 0, 0};
    InlineRun style;
    const auto restyle = [&] {
      style.strong = depth[0] > 0;
      style.emphasis = depth[1] > 0;
      style.strike = depth[2] > 0;
    };
    const QStringView chars(chars_);
    for (const Token& token : tokens) {
      switch (token.kind) {
        case Token::Kind::text:
          appendText(runs, style, chars.mid(token.start, token.length));
          break;
        case Token::Kind::code: {
          InlineRun code = style;
          code.code = true;
          appendText(runs, code, chars.mid(token.start, token.length));
          break;
        }
        case Token::Kind::delimiter: {
          const qint32 counted = marks[size_t(token.start)].styles;
          if (counted >= 0) {
            for (int k = 0; k < 3; ++k) depth[k] -= styles[size_t(counted)].closes[k];
            restyle();
          }
          if (token.count > 0) {
            const QString literal(token.count, QChar(token.ch));
            appendText(runs, style, literal);
          }
          if (counted >= 0) {
            for (int k = 0; k < 3; ++k) depth[k] += styles[size_t(counted)].opens[k];
            restyle();
          }
          break;
        }
        case Token::Kind::link: {
          const Link& link = links_[size_t(token.start)];
          for (InlineRun run : link.runs) {
            run.strong = run.strong || style.strong;
            run.emphasis = run.emphasis || style.emphasis;
            run.strike = run.strike || style.strike;
            if (run.link.isEmpty()) run.link = link.target;  // the innermost link wins
            appendText(runs, run, run.text);
          }
          break;
        }
      }
    }
    return runs;
  }

  void store(Token& token, const QString& text) {
    token.start = qint32(chars_.size());
    token.length = qint32(text.size());
    chars_.append(text);
  }

  qint32 addLink(const QString& target, QList<InlineRun> runs) {
    links_.push_back(Link{target, std::move(runs)});
    return qint32(links_.size()) - 1;
  }

  bool spend() const {
    if (budget_ <= 0) return false;
    --budget_;
    return true;
  }

  const QString& text_;
  std::vector<qsizetype> nextClose_;  // the first "]" at or after each position, or -1
  mutable QHash<qsizetype, std::vector<qsizetype>> runsByLength_;  // backtick run length -> its starts, in order
  mutable bool runsIndexed_ = false;
  mutable qsizetype budget_;
  std::vector<Link> links_;
  qsizetype delimiters_ = 0;  // delimiter runs made into tokens so far
  QString chars_;  // the characters of text, code and link tokens, escapes resolved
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
  // Positions are kept in 32 bits; the buffer holds at most the text plus its link targets.
  if (text.contains(QChar(0)) || text.size() > std::numeric_limits<qint32>::max() / 4) return std::nullopt;
  Reader reader(text);
  InlineText result;
  result.runs = reader.parse(0, text.size(), 0);
  if (reader.failed()) return std::nullopt;
  return result;
}

}  // namespace InlineMarkdown
