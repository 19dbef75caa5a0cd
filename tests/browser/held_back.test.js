// Practice mode asks before it shows: while a question is open the
// picture, its text, the map, the one block and the caption show the step
// before, with what would answer the question as "?"; once it is answered
// the step shows whole, the fact with it. The facts are found from the
// trace and the question's own right answer.
import { expect, test } from './fixture.js';
import { framesDrawn, goToStep, pageOf } from './pages.js';
import { expectedSteps, printed } from './trace.js';

const runs = ['4x2', '3x3', '2x1', 'allocation_7_fails'];

// What a learner sees now: each piece's texts shown and its marks, by role;
// the words shown in the picture's text, the map, the one block and the
// caption; and whether a question is open.
function readShown() {
  const seen = (element, root) => {
    for (let at = element; at && at !== root.parentElement; at = at.parentElement) {
      if (getComputedStyle(at).display === 'none' || at.hidden) return false;
    }
    return true;
  };
  const words = (root) => {
    const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
    const out = [];
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      if (seen(node.parentElement, root)) out.push(node.textContent);
    }
    return out.join(' ');
  };
  const pieces = {};
  for (const piece of document.querySelectorAll('#picture svg .piece')) {
    pieces[piece.dataset.role] = {
      texts: [...piece.querySelectorAll('text')].filter((text) => seen(text, piece)).map((text) => text.textContent),
      marks: piece.getAttribute('class').split(' '),
    };
  }
  const figure = [...document.querySelectorAll('#picture svg.band')].map(words).join(' ');
  return { pieces, figure, memory: words(document.getElementById('memory')), map: words(document.getElementById('map')),
    block: words(document.getElementById('one-block')), caption: document.getElementById('caption').textContent,
    legend: document.getElementById('legend').textContent,
    summary: !document.getElementById('summary').hidden,
    // The caption's links to lines after the step shown.
    linksAhead: [...document.querySelectorAll('#caption a[href^="#"]')].map((link) => link.getAttribute('href'))
      .filter((href) => document.getElementById(`s${href.slice(1)}`)?.compareDocumentPosition(
        document.querySelector('#trace li.current')) === Node.DOCUMENT_POSITION_PRECEDING),
    asking: !document.getElementById('question').hidden,
    // The trace's lines not printed that write a cell: "a[1][1] = 1".
    writes: [...document.querySelectorAll('#trace li[data-statement="write"]')].map((item) => item.lastChild.textContent) };
}

const readQuestions = () => [...document.querySelectorAll('template.question')].map((template) => ({
  step: Number(template.dataset.step),
  kind: template.dataset.kind,
  ask: template.content.querySelector('.ask').textContent,
  right: template.dataset.right.split(' '),
  labels: Object.fromEntries([...template.content.querySelectorAll('button')]
    .map((button) => [button.dataset.value, button.textContent.replace(/^\d+ /, '')])),
}));

// Every word the learner reads, in one text.
const everything = (shown) => [shown.figure, shown.memory, shown.map, shown.block, shown.caption].join(' | ');
const cells = (shown) => Object.entries(shown.pieces).filter(([role]) => role.startsWith('cell '));
const valuesOf = (piece) => piece.texts.filter((text) => /^[01?]$/.test(text));

// For each kind that holds a fact back: what is checked while the question
// is open, and once it is answered. `at` is the step the question holds
// back; `block` whether the run has a one block to show, which a failed
// run, not telling how many rows main asked for, has not.
const offsetsHeld = (block) => ({
  open: (shown, where) => {
    expect(shown.block, where).not.toMatch(/\+\d|×/);
    if (block) expect(shown.block, where).toContain('+?');
  },
  answered: (shown, where) => {
    if (block) expect(shown.block, where).toMatch(/\+4\b.*×|×.*\+4\b/s);
  },
});
const facts = {
  slot: (question, at) => {
    const [, r] = /^new row (\d+)$/.exec(at.text);
    return {
      open: (shown, where) => {
        expect(everything(shown), where).not.toContain('nullptr');
        expect(shown.pieces[`slot ${r}`].texts, where).toContain('?');
      },
      answered: (shown, where) => expect(shown.pieces[`slot ${r}`].texts, where).toContain('nullptr'),
    };
  },
  value: (question) => (question.labels[question.right[0]].startsWith('1,') ? {
    open: (shown, where) => {
      for (const [role, piece] of cells(shown)) expect(valuesOf(piece), `${where}: ${role}`).toEqual(['?']);
      expect(shown.memory, where).not.toMatch(/value [01]/);
      expect(shown.legend, where).not.toMatch(/shows 1/);
      expect(shown.writes.filter((line) => !line.endsWith('] = ?')), where).toEqual([]);
    },
    answered: (shown, where) => {
      expect(valuesOf(shown.pieces['cell 1 1']), where).toEqual(['1']);
      expect(shown.legend, where).toMatch(/shows 1/);
      expect(shown.writes.filter((line) => !line.endsWith('] = 1')), where).toEqual([]);
      expect(shown.writes.length, where).toBeGreaterThan(0);
    },
  } : null),
  'next-element': (question, at, block) => {
    const address = question.labels[question.right[0]];
    const offsets = offsetsHeld(block);
    return {
      open: (shown, where) => {
        expect(everything(shown), where).not.toContain(address);
        offsets.open(shown, where);
      },
      answered: (shown, where) => {
        expect(shown.figure, where).toContain(address);
        offsets.answered(shown, where);
      },
    };
  },
  'one-piece': (question, at, block) => {
    const offsets = offsetsHeld(block);
    return {
      open: (shown, where) => {
        offsets.open(shown, where);
        expect(shown.caption, where).not.toMatch(/built-in|would lie/);
      },
      answered: (shown, where) => {
        offsets.answered(shown, where);
        expect(shown.caption, where).toMatch(/built-in/);
      },
    };
  },
  gap: (question, at) => {
    const [address] = printed(at.text);
    return {
      open: (shown, where) => expect(everything(shown), where).not.toContain(address),
      answered: (shown, where) => expect(shown.figure, where).toContain(address),
    };
  },
  dangling: (question, at) => {
    const [, what, r] = /^delete(\[\] block| row) (\d+)$/.exec(at.text);
    const pointer = what === ' row' ? `slot ${r}` : `row ${r}`;
    return {
      open: (shown, where) => expect(shown.pieces[pointer].marks, where).not.toContain('dangling'),
      answered: (shown, where) => expect(shown.pieces[pointer].marks, where).toContain('dangling'),
    };
  },
  // Asked before anything is given back: nothing shows as given back yet.
  'first-release': () => ({
    open: (shown, where) => {
      for (const [role, piece] of Object.entries(shown.pieces)) expect(piece.marks, `${where}: ${role}`).not.toContain('released');
      expect(shown.caption, where).not.toMatch(/release\(\)/);
    },
  }),
  // Asked before row 0 is begun: nothing of it is drawn yet.
  order: () => ({
    open: (shown, where) => {
      for (const [role, piece] of Object.entries(shown.pieces)) {
        if (role === 'row 0' || role.startsWith('cell 0 ')) expect(piece.marks, `${where}: ${role}`).not.toContain('allocated');
      }
    },
  }),
};

for (const name of runs) {
  test.describe(`practice holds back the answer, ${name}`, () => {
    let lines;
    let url;
    let expected;
    test.beforeAll(() => {
      ({ lines, url } = pageOf(name));
      expected = expectedSteps(lines);
    });

    test('each question\'s fact is held back while it is open, and shown once it is answered', async ({ tab }) => {
      test.setTimeout(240_000);
      await tab.goto(`${url}?practice`);
      const questions = await tab.evaluate(readQuestions);
      let checked = 0;
      for (const question of questions) {
        const at = expected.steps[question.step];
        const fact = facts[question.kind]?.(question, at, !name.endsWith('_fails'));
        if (!fact) continue;
        const where = `${question.kind} before step ${at.label}`;
        const before = expected.steps[question.step - 1].label;
        expect(await tab.evaluate(goToStep, before)).toBe(`s${before}`);
        await tab.press('ArrowRight');
        await framesDrawn(tab);
        const open = await tab.evaluate(readShown);
        expect(open.asking, where).toBe(true);
        // How the run ends, and the lines ahead, are no more in sight than in the trace.
        expect(open.summary, where).toBe(false);
        expect(open.linksAhead, where).toEqual([]);
        fact.open(open, where);
        await tab.click(`#question button[data-value="${question.right[0]}"]`);
        const answered = await tab.evaluate(readShown);
        expect(answered.asking, where).toBe(false);
        expect(everything(answered), `${where}, answered`).not.toContain('?');
        fact.answered?.(answered, `${where}, answered`);
        checked += 1;
      }
      expect(checked, 'questions that hold a fact back').toBeGreaterThan(2);
    });

    // Passed by with →, or left with ←, the question lets go of what it held.
    test('a question passed by or left shows its step, or the step before, whole', async ({ tab }) => {
      await tab.goto(`${url}?practice`);
      const question = (await tab.evaluate(readQuestions)).find((q) => q.kind === 'slot');
      const before = expected.steps[question.step - 1].label;
      for (const key of ['ArrowRight', 'ArrowLeft']) {
        await tab.goto('about:blank');
        await tab.goto(`${url}?practice#${before}`);
        await tab.press('ArrowRight');
        expect(everything(await tab.evaluate(readShown))).toContain('?');
        await tab.press(key);
        const shown = await tab.evaluate(readShown);
        expect(shown.asking, key).toBe(false);
        expect(everything(shown), key).not.toContain('?');
        expect(everything(shown), key).toContain('nullptr');
      }
    });
  });
}
