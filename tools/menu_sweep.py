#!/usr/bin/env python3
"""Every item of gvx's main menu given as a user gives it, on a running X display (Xvfb).

For each item of resources/gvx/menu_main.rc (Exit and Close left out), the popup is opened with
Alt and its mnemonic letters, a screenshot taken, the dialog answered (ret: Return, esc: Escape,
view: the view scrolled with PageDown and End and written with File > Export View > To Acrobat),
and whether gvx is alive, the windows it shows and any new sanitizer report are logged to
OUT/log.txt; gvx is started again on a fresh copy of the file when it died or left a window open.

usage: tools/menu_sweep.py BUILD DISPLAY FAMILYFILE OUT ret|esc|view [COMMAND...]
  (BUILD: build/asan-clang; DISPLAY: the number of an X display; not run in CI)
"""
import glob
import os
import re
import shutil
import subprocess
import sys
import time

RC = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'resources', 'gvx',
                  'menu_main.rc')


def mnemonic(text):
    i = 0
    while i + 1 < len(text):
        if text[i] == '&':
            if text[i + 1] == '&':
                i += 2
                continue
            return text[i + 1].lower()
        i += 1
    return None


def menu_items(path):
    """(command, path of popup names and item text, keys) of every item of the main menu."""
    items, stack, inside = [], [], False
    for line in open(path):
        s = line.strip()
        if s.startswith('GVXMenuMain'):
            inside = True
            continue
        if not inside:
            continue
        m = re.match(r'POPUP "(.*)"', s)
        if m:
            stack.append((m.group(1), mnemonic(m.group(1))))
        elif s == 'END':
            if not stack:
                break
            stack.pop()
        else:
            m = re.match(r'MENUITEM "(.*)",\s*(\d+)', s)
            if m:
                text = m.group(1).split('\\t')[0]
                keys = [k for _, k in stack] + [mnemonic(text)]
                name = '/'.join(n for n, _ in stack) + '/' + text
                items.append((int(m.group(2)), name, keys))
    return items


def main():
    if len(sys.argv) < 6 or sys.argv[5] not in ('ret', 'esc', 'view'):
        sys.exit(__doc__)
    build, display, family, out, mode = sys.argv[1:6]
    only = {int(a) for a in sys.argv[6:]}
    gvx = os.path.join(build, 'app', 'program', 'gvx')
    os.makedirs(out, exist_ok=True)
    env = dict(os.environ, DISPLAY=':' + display)
    for folder in ('home', 'rt'):
        os.makedirs(os.path.join(out, folder), mode=0o700, exist_ok=True)
    reports = os.path.join(out, 'asan')
    env.update(GENVORA_HOME=os.path.join(out, 'home'), XDG_RUNTIME_DIR=os.path.join(out, 'rt'),
               ASAN_OPTIONS='detect_leaks=0:halt_on_error=0:log_path=' + reports,
               UBSAN_OPTIONS='print_stacktrace=1:halt_on_error=0:log_path=' + reports)
    log = open(os.path.join(out, 'log.txt'), 'a')

    def xdo(*args):
        return subprocess.run(['xdotool'] + list(args), env=env, capture_output=True,
                              text=True).stdout

    def shot(name):
        subprocess.run('xwd -root -silent -display :%s | convert xwd:- "%s/%s.png"' %
                       (display, out, name), shell=True)

    def windows():
        return [xdo('getwindowname', w).strip()
                for w in xdo('search', '--onlyvisible', '--name', '.').split()]

    def report_count():
        return len(glob.glob(reports + '*'))

    work = os.path.join(out, 'work.gvx')
    proc = None

    def start():
        for f in glob.glob(os.path.join(out, 'work.*')):
            os.remove(f)
        base = os.path.splitext(family)[0]
        for f in glob.glob(base + '.*'):
            shutil.copy(f, os.path.join(out, 'work' + f[len(base):]))
        started = subprocess.Popen([gvx, work], env=env, stderr=subprocess.STDOUT,
                                   stdout=open(os.path.join(out, 'gvx.out'), 'a'))
        for _ in range(60):
            time.sleep(0.5)
            if any('work' in w.lower() for w in windows()):
                break
        time.sleep(1.5)
        xdo('key', 'Return')  # the cue card
        time.sleep(1)
        log.write('START %s\n' % windows())
        return started

    proc = start()
    for command, name, keys in menu_items(RC):
        if None in keys or command in (109, 670) or (only and command not in only):
            continue
        if proc.poll() is not None:
            log.write('RESTART after exit %s\n' % proc.returncode)
            proc = start()
        before = report_count()
        tag = '%03d_%s' % (command, mode)
        for k in ['alt+' + keys[0]] + keys[1:]:
            xdo('key', k)
            time.sleep(0.4)
        time.sleep(1.6)
        opened = windows()
        shot(tag + '_a')
        if mode == 'view':
            if len(opened) > 1:
                xdo('key', 'Return')
                time.sleep(1.5)
            xdo('key', 'Next')
            time.sleep(0.7)
            xdo('key', 'End')
            time.sleep(0.7)
            shot(tag + '_scrolled')
            pdf = os.path.join(out, '%03d.pdf' % command)
            for k in ['alt+f', 't', 'a']:
                xdo('key', k)
                time.sleep(0.4)
            time.sleep(1.5)
            xdo('key', 'ctrl+a')
            xdo('type', '--delay', '5', pdf)
            xdo('key', 'Return')
            for i in range(120):
                time.sleep(0.5)
                shown = len(windows())
                if os.path.exists(pdf) and shown <= 1:
                    break
                if shown > 1 and i % 4 == 3:
                    xdo('key', 'Return')  # export options, size notices
            shot(tag + '_exported')
            log.write('PDF %d %s\n' % (command, os.path.getsize(pdf) if os.path.exists(pdf)
                                       else 'MISSING'))
        xdo('key', 'Escape' if mode == 'esc' else 'Return')
        time.sleep(1.5)
        answered = windows()
        shot(tag + '_b')
        for _ in range(2):
            xdo('key', 'Escape')
            time.sleep(0.5)
        left = windows()
        alive = proc.poll() is None
        log.write('%d\t%s\talive=%s\treports+%d\n\topen=%s\n\tafter=%s\n\tend=%s\n' %
                  (command, name, alive, report_count() - before, opened, answered, left))
        log.flush()
        if alive and len(left) > 1:
            log.write('  LEFTOVER -> restart\n')
            proc.kill()
            proc.wait()
            proc = start()
    proc.kill()


if __name__ == '__main__':
    main()
