#!/usr/bin/env python3
"""Seeds of fuzz_ks_model_lines: saved report lines in the target's plain form (a mode byte, the
row total, then the 20-byte lines), laid out as the model lays them out over the target's journal
(tasks 1-6 of types 5, 1, 7, 8, 3, 6) and report (matches 4, 8 and 11 among others).

Usage: tools/ks_model_seeds.py app/kithseek/model/fuzz/corpus
"""
import struct, sys
class M:
    def __init__(s): s.l=[]; s.rows=0
    def block(s, parent=-1):
        g=len(s.l); s.l += [[18,0xFFFFFFFF,0,0,0],[19,3,0,0,0],[19,3,0,0,0]]
        if parent>=0:
            i=s.insert(s.l[parent][0]&31, g); s.l[i]=list(s.l[parent]); s.l[parent]=[20,g,0,0,0]; s.l[g][1]=parent
        return g
    def insert(s, kind, g, ref=0, extra=0):
        close=g+s.l[g+1][1]-1
        s.l.insert(close,[kind|extra,ref,0,0,0]); s.l[g+1][1]+=1; s.l[close+1][1]+=1; s.rows+=1
        return close
    def open(s,i): s.l[i][0]|=32; return s.block(i)
    def bytes(s): return b''.join(struct.pack('<5I',*[w&0xFFFFFFFF for w in x]) for x in s.l)
def seed(opened):
    m=M(); m.block()
    lines=[m.insert(k,0,n+1,1<<8) for n,k in enumerate([5,1,7,8,3,6])]
    if opened:
        leg=m.open(lines[0])
        for r in range(4): m.insert(17,leg,r<<6,1<<8)
        sec=m.open(lines[2])
        m.insert(23,sec,0xFFFFFF,1<<8); m.l[-2][4]=1<<16
        row=m.insert(16,sec,1|2<<1,1<<8)
        m.insert(16,sec,1|4<<1,1<<8)
        cat=m.open(row)
        m.insert(9,cat,0,0x80)
        m.insert(10,cat,4,(5<<25)|(3<<8))
        m.insert(11,cat,11,(5<<25)|(2<<8))
        m.insert(13,cat,8,(5<<25)|(1<<8))
    return struct.pack('<I',m.rows)+m.bytes()
open(sys.argv[1]+'/journal.bin','wb').write(b'\x00'+seed(False))
open(sys.argv[1]+'/opened.bin','wb').write(b'\x01'+seed(True))
