// Runs before the game in node. Node 20 has no navigator, which the game asks for the preferred
// languages; give it the ones the environment names, as SDL reads them on the desktop.
if (typeof navigator === 'undefined') {
  const env = process.env;
  const tag = (env.LC_ALL || env.LC_MESSAGES || env.LANG || '').split('.')[0].replace('_', '-');
  globalThis.navigator = { languages: [tag && tag !== 'POSIX' ? tag : 'C'] };
}
