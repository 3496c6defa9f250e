// A link's query as the program's argument list, so that the C++ command-line parser validates
// it and prints its own messages, as natively: `?res=720&start=42.5` is `--res 720 --start 42.5`.
//
// Each query key the program knows becomes its option, in the query's order (a later `res`
// overrides an earlier one, as a later --res does); `key=value` gives the option and its value,
// a bare `key` the option alone (so `?res` reads as --res given no value). Values are
// percent-decoded only: a "+" stays a plus sign, as in `--res +720`. Keys the program does not
// know are ignored, as unknown arguments are. `offset` belongs to the page (it shifts the
// picture, not the music) and is read here. The default height goes first, so a rejected
// `res` keeps it, as a rejected --res keeps the previous height.
//
// Pure: no DOM, so it runs in any JS engine.

const kOptions = new Map([['res', '--res'], ['start', '--start']]);

// The height a page renders at without ?res: the display's height in device pixels, at most 1080.
export function defaultRenderHeight(screenHeightCss, devicePixelRatio) {
  const devicePx = Math.round(screenHeightCss * (devicePixelRatio || 1));
  return Math.max(1, Math.min(1080, devicePx || 1080));
}

function decode(text) {
  try {
    return decodeURIComponent(text);
  } catch {
    return text;  // a stray "%" is kept as written; the parser then rejects the value
  }
}

// `search`: location.search, with or without its "?".
// Returns {arguments, offsetMs, messages}: arguments without the program path; offsetMs the
// picture's shift in milliseconds (0 unless a valid ?offset=); messages the page's own errors.
export function queryToArguments(search, defaultHeight) {
  const args = defaultHeight === undefined ? [] : ['--res', String(defaultHeight)];
  const messages = [];
  let offsetMs = 0;
  const query = search.startsWith('?') ? search.slice(1) : search;
  for (const part of query.split('&')) {
    if (part === '') continue;
    const equals = part.indexOf('=');
    const key = decode(equals < 0 ? part : part.slice(0, equals));
    const value = equals < 0 ? undefined : decode(part.slice(equals + 1));
    if (key === 'offset') {
      if (value !== undefined && /^[+-]?\d+(\.\d+)?$/.test(value)) {
        offsetMs = Number(value);
      } else {
        messages.push("Error: 'offset' expects a number of milliseconds.");
      }
      continue;
    }
    const option = kOptions.get(key);
    if (!option) continue;
    args.push(option);
    if (value !== undefined) args.push(value);
  }
  return {arguments: args, offsetMs, messages};
}
