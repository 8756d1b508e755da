#!/usr/bin/python3
"""Every view kind of every GEDCOM sample written in every export format and read back.

For each sample (imported with famtool, its dump taken with --all) and each kind `famtool render
--list` names (or those of KINDS=3,41,...), File > Export View writes PDF, text, RTF, HTML and CSV
(a format the view does not offer is refused and noted). Each output is read back by a tool of
its own: pdfinfo (pages), pdffonts (fonts not embedded), pdftotext (each page's text, empty
pages), the text and CSV bytes as UTF-8 or Windows-1252 with their line ends, a small RTF reader
(code page escapes, Unicode words, groups balanced) and python's html.parser (charset, tags left
open). results.jsonl gets one record a render with what was found, and texts that stand where a
text should ("(null)", "%s", "???", U+FFFD, UTF-8 read as Windows-1252). Then the words of each
kind's text, RTF and HTML are compared with its PDF's, which shows text cut or left out.
Renders of one file run on copies of their own, so that no two open the same file.

usage: tools/readback_sweep.py BUILD OUT GEDCOM...   (JOBS=4 renders at a time; GENVORA_HOME and
XDG_RUNTIME_DIR should name folders of the run's own)
"""
import collections, csv, html.parser, json, os, re, shutil, subprocess, sys, threading
import concurrent.futures as cf

BUILD, OUT = sys.argv[1], sys.argv[2]
SAMPLES = sys.argv[3:]
FT = os.path.join(BUILD, 'tools/famtool/famtool')
FORMATS = {'pdf': 'pdf', 'text': 'txt', 'rtf': 'rtf', 'html': 'htm', 'csv': 'csv'}
KINDS = os.environ.get('KINDS')
os.makedirs(OUT + '/r', exist_ok=True)
env = dict(os.environ, ASAN_OPTIONS='detect_leaks=0')

def run(args, **kw):
    return subprocess.run(args, capture_output=True, env=env, **kw)

def rtf_text(data):
    """A small RTF reader: plain text of the body, \\'xx through the code page, \\uN."""
    s = data.decode('latin-1')
    m = re.search(r'\\ansicpg(\d+)', s)
    cp = 'cp' + (m.group(1) if m else '1252')
    out, stack, skip, uc = [], [], False, 1
    dest_skip = {'fonttbl', 'colortbl', 'stylesheet', 'info', 'pict', 'listtable', 'listoverridetable', '*', 'header', 'footer', 'headerl', 'headerr', 'footerl', 'footerr'}
    i, n, pending = 0, len(s), 0
    while i < n:
        c = s[i]
        if c == '{':
            stack.append(skip); i += 1; continue
        if c == '}':
            skip = stack.pop() if stack else False; i += 1; continue
        if c == '\\':
            if i + 1 < n and s[i+1] in '\\{}':
                if not skip: out.append(s[i+1])
                i += 2; continue
            if i + 1 < n and s[i+1] == "'":
                b = bytes([int(s[i+2:i+4], 16)])
                if not skip:
                    if pending: pending -= 1
                    else: out.append(b.decode(cp, errors='replace'))
                i += 4; continue
            if i + 1 < n and s[i+1] == '*':
                skip = True; i += 2; continue
            m = re.match(r'\\([a-zA-Z]+)(-?\d+)? ?', s[i:])
            if m:
                word, num = m.group(1), m.group(2)
                i += m.end()
                if word in dest_skip: skip = True
                elif skip: pass
                elif word in ('par', 'line', 'row', 'sect', 'page'): out.append('\n')
                elif word == 'cell': out.append('\t')
                elif word == 'tab': out.append('\t')
                elif word == 'u':
                    v = int(num)
                    if v < 0: v += 65536
                    out.append(chr(v)); pending = uc
                elif word == 'uc': uc = int(num)
                elif word in ('emdash',): out.append('\u2014')
                elif word in ('endash',): out.append('\u2013')
                elif word in ('lquote',): out.append('\u2018')
                elif word in ('rquote',): out.append('\u2019')
                elif word in ('ldblquote',): out.append('\u201c')
                elif word in ('rdblquote',): out.append('\u201d')
                elif word == 'bullet': out.append('\u2022')
                continue
            i += 2; continue
        if c in '\r\n': i += 1; continue
        if not skip:
            if pending: pending -= 1
            else: out.append(c)
        i += 1
    return ''.join(out), cp, len(stack)

class HtmlText(html.parser.HTMLParser):
    VOID = {'br', 'hr', 'img', 'meta', 'link', 'input', 'col', 'area', 'base', 'param', 'wbr'}
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.parts, self.open, self.bad, self.charset, self.skip = [], [], [], None, 0
    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == 'meta':
            if 'charset' in a: self.charset = a['charset']
            c = a.get('content') or ''
            m = re.search(r'charset=([\w-]+)', c)
            if m: self.charset = m.group(1)
        if tag in ('script', 'style'): self.skip += 1
        if tag in ('br', 'p', 'tr', 'div', 'li', 'h1', 'h2', 'h3', 'h4', 'table'): self.parts.append('\n')
        if tag in ('td', 'th'): self.parts.append('\t')
        if tag not in self.VOID: self.open.append(tag)
    def handle_endtag(self, tag):
        if tag in ('script', 'style'): self.skip -= 1
        if tag in self.VOID: return
        if tag in self.open:
            while self.open and self.open[-1] != tag:
                t = self.open.pop()
                if t not in ('p', 'li', 'td', 'tr', 'th', 'option'): self.bad.append('unclosed ' + t)
            self.open.pop()
        else:
            self.bad.append('stray </%s>' % tag)
    def handle_data(self, d):
        if not self.skip: self.parts.append(d)

def readback(path, fmt):
    info = {}
    data = open(path, 'rb').read()
    if fmt == 'pdf':
        pi = run(['pdfinfo', path]).stdout.decode()
        m = re.search(r'^Pages:\s+(\d+)', pi, re.M)
        pages = int(m.group(1)) if m else 0
        info['pages'] = pages
        fonts = run(['pdffonts', path]).stdout.decode().splitlines()[2:]
        info['fonts_not_embedded'] = [f.split()[0] for f in fonts if len(f.split()) > 4 and ' no ' in (' ' + ' '.join(f.split()[-5:-3]) + ' ')]
        text = run(['pdftotext', '-layout', path, '-']).stdout.decode('utf-8', 'replace')
        per = text.split('\f')
        info['empty_pages'] = [k + 1 for k, p in enumerate(per[:pages]) if not p.strip()]
        return text, info
    if fmt in ('text', 'csv'):
        try:
            text = data.decode('utf-8'); info['enc'] = 'utf-8' if re.search(rb'[\x80-\xff]', data) else 'ascii'
        except UnicodeDecodeError:
            text = data.decode('cp1252', 'replace'); info['enc'] = 'cp1252'
        if data.startswith(b'\xef\xbb\xbf'): info['bom'] = True
        info['crlf'] = data.count(b'\r\n'); info['lf'] = data.count(b'\n') - info['crlf']
        if fmt == 'csv':
            rows = list(csv.reader(text.splitlines()))
            info['rows'] = len(rows); info['widths'] = sorted(set(len(r) for r in rows))
        return text, info
    if fmt == 'rtf':
        text, cp, depth = rtf_text(data)
        info['cp'] = cp; info['unbalanced'] = depth
        if not data.startswith(b'{\\rtf'): info['nohead'] = True
        return text, info
    if fmt == 'html':
        m = re.search(rb'charset=["\']?([\w-]+)', data[:2000], re.I)
        cs = m.group(1).decode() if m else 'cp1252'
        try:
            s = data.decode(cs)
        except (UnicodeDecodeError, LookupError):
            info['decode_error'] = cs
            s = data.decode('latin-1')
        if not m and re.search(rb'[\x80-\xff]', data): info['no_charset_8bit'] = True
        p = HtmlText(); p.feed(s); p.close()
        info['charset'] = cs; info['bad'] = p.bad[:5] + ['open at end: ' + ','.join(p.open)] if p.open and p.open != [] else p.bad[:5]
        return ''.join(p.parts), info
    return '', info

def render(job):
    name, kind, fmt = job
    base = '%s/r/%s.%s.%s' % (OUT, name, kind, fmt)
    out = base + '.' + FORMATS[fmt]
    for ext in (FORMATS[fmt], 'out', 'err'):
        if os.path.exists(base + '.' + ext): os.remove(base + '.' + ext)
    try:
        src = '%s/%s.gvx' % (OUT, name)
        mine = '%s/w/%s.%d.gvx' % (OUT, name, threading.get_ident())
        os.makedirs(OUT + '/w', exist_ok=True)
        if not os.path.exists(mine): shutil.copy(src, mine)
        r = run([FT, 'render', mine, out, '--view', kind, '--format', fmt], timeout=300)
        status, so, se = r.returncode, r.stdout.decode('utf-8', 'replace'), r.stderr.decode('utf-8', 'replace')
    except subprocess.TimeoutExpired:
        status, so, se = 'timeout', '', ''
    open(base + '.out', 'w').write(so); open(base + '.err', 'w').write(se)
    rec = {'sample': name, 'kind': kind, 'fmt': fmt, 'status': status, 'err': se.strip().splitlines()[-1] if se.strip() else ''}
    m = re.search(r'^individuals (\d+)', so, re.M)
    rec['individuals'] = int(m.group(1)) if m else None
    if status == 0 and os.path.exists(out):
        text, info = readback(out, fmt)
        open(base + '.read.txt', 'w').write(text)
        rec.update(info)
        rec['odd'] = sorted(set(re.findall(r'\(null\)|%[sdlu]\b|\?\?\?|\ufffd|Ã.|Â.|&amp;[a-z]+;|&#\d+;', text)))[:10]
        rec['chars'] = len(text)
    return rec

imported = []
for ged in SAMPLES:
    name = os.path.splitext(os.path.basename(ged))[0]
    if not os.path.exists('%s/%s.gvx' % (OUT, name)):
        print(name, 'import', run([FT, 'import', ged, '%s/%s.gvx' % (OUT, name)]).returncode)
    if not os.path.exists('%s/%s.gvx' % (OUT, name)):
        continue  # nothing to import (error 134)
    imported.append(name)
    if not os.path.exists('%s/%s.dump' % (OUT, name)):
        with open('%s/%s.dump' % (OUT, name), 'wb') as f:
            f.write(run([FT, 'dump', '%s/%s.gvx' % (OUT, name), '--all']).stdout)
kinds = [l.split('\t') for l in run([FT, 'render', '--list']).stdout.decode().splitlines()]
open(OUT + '/kinds.tsv', 'w').write('\n'.join('\t'.join(k) for k in kinds))
sel = KINDS.split(',') if KINDS else [k[1] for k in kinds]
jobs = [(name, k, f) for name in imported for k in sel for f in FORMATS]
with cf.ThreadPoolExecutor(int(os.environ.get('JOBS', '4'))) as ex:
    with open(OUT + '/results.jsonl', 'a') as res:
        for rec in ex.map(render, jobs):
            res.write(json.dumps(rec) + '\n'); res.flush()


def words(path):
    return collections.Counter(re.findall(r"\w[\w'.-]*\w|\w", open(path).read()))


# The words each format has that the kind's PDF has not, and the other way round.
recs = [json.loads(l) for l in open(OUT + '/results.jsonl')]
by = collections.defaultdict(dict)
for r in recs:
    if r['status'] == 0:
        by[(r['sample'], r['kind'])][r['fmt']] = r
with open(OUT + '/differences.txt', 'w') as out:
    for (s, k), fm in sorted(by.items()):
        if 'pdf' not in fm:
            continue
        ws = {f: words('%s/r/%s.%s.%s.read.txt' % (OUT, s, k, f)) for f in fm}
        for f, w in ws.items():
            if f in ('pdf', 'csv'):
                continue
            miss, extra = w - ws['pdf'], ws['pdf'] - w
            if miss or extra:
                out.write('%s %s %s not in pdf: %s | only in pdf: %s\n' %
                          (s, k, f, dict(list(miss.items())[:12]), dict(list(extra.items())[:12])))
print('renders:', len(recs), 'in', OUT + '/results.jsonl; differences in', OUT + '/differences.txt')
