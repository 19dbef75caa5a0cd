#!/usr/bin/env python3
"""Mutation testing: how many small faults in the given sources the test
command catches.

Each mutant changes one thing in one file: a comparison, an integer
constant, a loop step, a subscript or a logical operator, never inside a
string or a comment (prose is not counted). Each is built and tested in a
copy of the tree of its own, by the README's test command (the default
presets: its configure, build and test steps); a mutant is killed when that
fails. One that does not compile is not counted. Prints the survivors, and
the share killed in all and in each file.

    tools/mutants/mutants.py [--workers N] [--sample N] FILE...
"""
import argparse
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# (pattern, replacement) on code outside strings and comments.
OPERATORS = [
    (r'(?<![<>=!])<(?![<=])', '<='), (r'<=', '<'), (r'(?<![-<>=])>(?![>=])', '>='), (r'>=', '>'),
    (r'==', '!='), (r'!=', '=='), (r'&&', '||'), (r'\|\|', '&&'),
    (r'\+\+', '--'), (r'(?<![\w.])(\d+)(?![\w.])', None),  # constants: n -> n + 1
    (r'\[([a-z_][a-z_0-9]*)\]', r'[\1 + 1]'),
]


def code_spans(text):
    """The parts of a C++ source outside strings, characters and comments."""
    spans, start, i = [], 0, 0
    while i < len(text):
        if text.startswith('//', i):
            spans.append((start, i))
            i = text.find('\n', i)
            i = len(text) if i < 0 else i
            start = i
        elif text.startswith('/*', i):
            spans.append((start, i))
            i = text.index('*/', i) + 2
            start = i
        elif text.startswith('R"', i):
            spans.append((start, i))
            delim = text[i + 2:text.index('(', i)]
            i = text.index(')' + delim + '"', i) + len(delim) + 2
            start = i
        elif text[i] in '"\'':
            spans.append((start, i))
            quote, i = text[i], i + 1
            while text[i] != quote:
                i += 2 if text[i] == '\\' else 1
            i += 1
            start = i
        else:
            i += 1
    spans.append((start, len(text)))
    return spans


def mutants(path):
    text = open(path).read()
    found = []
    for begin, end in code_spans(text):
        part = text[begin:end]
        for pattern, replacement in OPERATORS:
            for match in re.finditer(pattern, part):
                line = text.count('\n', 0, begin + match.start()) + 1
                if text.splitlines()[line - 1].lstrip().startswith('#'):
                    continue  # preprocessor lines
                new = str(int(match.group(1)) + 1) if replacement is None else match.expand(replacement)
                mutated = text[:begin + match.start()] + new + text[begin + match.end():]
                found.append((path, line, match.group(0), new, mutated))
    return found


def run(worker_root, mutant):
    path, line, old, new, mutated = mutant
    rel = os.path.relpath(path, ROOT)
    target = os.path.join(worker_root, rel)
    original = open(target).read()
    open(target, 'w').write(mutated)
    try:
        build = subprocess.run(['cmake', '--build', '--preset', 'default'], cwd=worker_root,
                               capture_output=True, timeout=600)
        if build.returncode != 0:
            return 'not built'  # the compiler refused it: no fault a test could miss
        test = subprocess.run(['ctest', '--preset', 'default', '--stop-on-failure'], cwd=worker_root,
                              capture_output=True, timeout=900)
        return 'killed' if test.returncode != 0 else 'survived'
    except subprocess.TimeoutExpired:
        return 'killed (timeout)'
    finally:
        open(target, 'w').write(original)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('--workers', type=int, default=4)
    parser.add_argument('--sample', type=int, default=0, help='test only this many mutants, chosen at random')
    parser.add_argument('files', nargs='+')
    args = parser.parse_args()
    every = [m for f in args.files for m in mutants(os.path.abspath(f))]
    chosen = random.Random(1).sample(every, args.sample) if 0 < args.sample < len(every) else every
    work = tempfile.mkdtemp(prefix='mutants-')
    roots = []
    for k in range(args.workers):
        root = os.path.join(work, str(k))
        shutil.copytree(ROOT, root, ignore=shutil.ignore_patterns('build', 'node_modules', '.git'))
        subprocess.run(['cmake', '--preset', 'default'], cwd=root, check=True, capture_output=True)
        subprocess.run(['cmake', '--build', '--preset', 'default'], cwd=root, check=True, capture_output=True)
        roots.append(root)
    free = list(roots)
    results = []

    def one(mutant):
        root = free.pop()
        try:
            return mutant, run(root, mutant)
        finally:
            free.append(root)

    with ThreadPoolExecutor(args.workers) as pool:
        for mutant, outcome in pool.map(one, chosen):
            results.append((mutant, outcome))
            path, line, old, new, _ = mutant
            if outcome == 'survived':
                print(f'survived: {os.path.relpath(path, ROOT)}:{line}: {old} -> {new}', flush=True)
    shutil.rmtree(work)
    for path in sorted({mutant[0] for mutant, _ in results}):
        print(f'  {os.path.relpath(path, ROOT)}: {share([o for m, o in results if m[0] == path])}')
    print(share([outcome for _, outcome in results]))
    return 0


def share(outcomes):
    """How many of the mutants built were killed."""
    built = [outcome for outcome in outcomes if outcome != 'not built']
    killed = sum(1 for outcome in built if outcome != 'survived')
    return (f'{len(outcomes)} mutants, {len(outcomes) - len(built)} not built; '
            f'{killed} of {len(built)} built killed ({100.0 * killed / max(len(built), 1):.1f}%)')


if __name__ == '__main__':
    sys.exit(main())
