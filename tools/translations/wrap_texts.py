#!/usr/bin/env python3
"""Marks the Russian texts of C++ files for translation, in place and one line at a time.

    tools/translations/wrap_texts.py [--noop] [--context NAME] [--lines 12,40] FILE...

Every string literal holding a Cyrillic letter outside a comment is wrapped where it stands:
QStringLiteral("..."), QString::fromUtf8("..."), QString("...") and u"..." become
QCoreApplication::translate("<context>", "..."), a bare "..." too; with --noop (texts of constant
tables: const char* fields, constexpr arrays) it becomes QT_TRANSLATE_NOOP("<context>", "...")
and the place that shows the text must call QCoreApplication::translate with the same context.
The context is the file's base name unless --context names one. Lines that already hold
translate( or QT_TRANSLATE_NOOP( are left alone; a literal continued on the next line and a
text inside QString::asprintf are reported to be wrapped by hand. Each change is printed: read
them, since a text that is a file, section or key name must stay as it is.
"""
import argparse
import os
import re
import sys

LITERAL = re.compile(r'(QStringLiteral\(|QString::fromUtf8\(|QString\(|u8?)?("(?:[^"\\\n]|\\.)*")(\))?')
CYRILLIC = re.compile('[А-Яа-яЁё]')


def code_part(line):
    """The line up to a // comment that is not inside a string literal."""
    in_string = False
    i = 0
    while i < len(line):
        c = line[i]
        if in_string:
            if c == '\\':
                i += 1
            elif c == '"':
                in_string = False
        elif c == '"':
            in_string = True
        elif line.startswith('//', i):
            return line[:i], line[i:]
        i += 1
    return line, ''


def wrap_file(path, context, noop, only):
    with open(path, encoding='utf-8') as f:
        lines = f.read().split('\n')
    function = 'QT_TRANSLATE_NOOP' if noop else 'QCoreApplication::translate'
    changed = False
    in_block_comment = False
    for n, line in enumerate(lines, 1):
        if only and n not in only:
            continue
        stripped = line.strip()
        if in_block_comment:
            in_block_comment = '*/' not in stripped
            continue
        if stripped.startswith('/*'):
            in_block_comment = '*/' not in stripped
            continue
        head, tail = code_part(line)
        if not CYRILLIC.search(head) or 'translate(' in head or 'QT_TRANSLATE_NOOP(' in head:
            continue
        if 'asprintf(' in head:
            print(f'{path}:{n}: a text inside QString::asprintf: wrap it by hand (translate a "%1" form)')
            continue
        previous = code_part(lines[n - 2])[0].rstrip() if n > 1 else ''
        if stripped.startswith('"') and previous.endswith('"'):
            continue   # the rest of a literal reported on its first line
        following = lines[n].lstrip() if n < len(lines) else ''
        if re.search(r'"\s*$', head) and following.startswith('"'):
            print(f'{path}:{n}: a literal continued on the next line: wrap it by hand (one call, adjacent literals)')
            continue

        def replace(m):
            prefix, text, close = m.group(1) or '', m.group(2), m.group(3) or ''
            if not CYRILLIC.search(text):
                return m.group(0)
            if prefix in ('QStringLiteral(', 'QString::fromUtf8(', 'QString(') and close:
                return f'{function}("{context}", {text})'
            if prefix.startswith('u'):
                return f'{function}("{context}", {text}){close}'
            return f'{prefix}{function}("{context}", {text}){close}'

        new = LITERAL.sub(replace, head) + tail
        if new != line:
            print(f'{path}:{n}: {new.strip()}')
            lines[n - 1] = new
            changed = True
    if not changed:
        return
    text = '\n'.join(lines)
    if not noop and '#include <QCoreApplication>' not in text:
        includes = [i for i, l in enumerate(lines) if l.startswith('#include <')]
        own = [i for i, l in enumerate(lines) if l.startswith('#include "')]
        if includes:
            lines.insert(includes[0], '#include <QCoreApplication>')
        elif own:
            lines.insert(own[-1] + 1, '#include <QCoreApplication>')
        print(f'{path}: #include <QCoreApplication> added')
        text = '\n'.join(lines)
    with open(path, 'w', encoding='utf-8') as f:
        f.write(text)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('files', nargs='+')
    parser.add_argument('--noop', action='store_true', help='QT_TRANSLATE_NOOP for constant tables')
    parser.add_argument('--context', help="the translation context (default: the file's base name)")
    parser.add_argument('--lines', help='only these line numbers, comma-separated')
    args = parser.parse_args()
    only = {int(x) for x in args.lines.split(',')} if args.lines else set()
    for path in args.files:
        context = args.context or os.path.splitext(os.path.basename(path))[0]
        wrap_file(path, context, args.noop, only)
    return 0


if __name__ == '__main__':
    sys.exit(main())
