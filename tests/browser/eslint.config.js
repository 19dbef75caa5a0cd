// ESLint over every script of the tree: the page's modules, the browser
// tests and the page script's unit tests. Run from the tree's root, as
// `npm run lint` here does, so that the patterns below are the tree's paths.
import js from '@eslint/js';
import globals from 'globals';

export default [
  { ignores: ['**/node_modules/**', 'build/**'] },
  js.configs.recommended,
  {
    rules: {
      eqeqeq: 'error',
      'no-shadow': 'error',
      'no-var': 'error',
      'prefer-const': 'error',
      'no-unused-vars': ['error', { caughtErrors: 'none', ignoreRestSiblings: true }],
    },
  },
  {
    files: ['tools/layout/assets/page/*.js'],
    languageOptions: { sourceType: 'module', globals: globals.browser },
  },
  {
    // Node runs them; the functions they hand a browser run in the page.
    files: ['tests/**/*.{js,mjs}'],
    languageOptions: { sourceType: 'module', globals: { ...globals.node, ...globals.browser } },
  },
];
