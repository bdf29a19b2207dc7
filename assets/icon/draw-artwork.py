#!/usr/bin/env python3
# For developers only: neither the build nor the tests run this.
#
# Draws the tray icon's 48 x 48 and 32 x 32 artwork, anti-aliased, as a PAM
# file (RGB with alpha); the committed PNGs were made with it:
#   python3 assets/icon/draw-artwork.py 48 /tmp/a.pam
#   convert /tmp/a.pam -strip assets/icon/tunewell-48.png
# and the same for 32. The 16 x 16 picture is placed by hand in
# tunewell-16.xpm instead: drawn this small, the shapes smear into each other.
# Needs python3 (standard library only) and, for the PNG, ImageMagick.
#
# Geometry is in units of the 48 x 48 image, y downwards. The speaker is seen
# from its front left: the rim is a tall ellipse, the magnet pokes out behind
# it on the left, the cone's apex sits left of the rim's centre. Light comes
# from the upper left. The three waves are arcs round the rim's centre, at its
# lower right.
import math,sys
def lerp(a,b,t): t=max(0.0,min(1.0,t)); return tuple(a[i]+(b[i]-a[i])*t for i in range(len(a)))
def hexc(h): return tuple(int(h[i:i+2],16) for i in (1,3,5))
# geometry in 48 units
CX,CY,RX,RY=19.6,17.0,11.6,15.2
AX,AY=16.2,14.8   # cone apex
MX,MY,MRX,MRY=8.6,13.4,6.0,8.2
WC=(19.0,17.0); RADII=(17.2,22.6,28.0); A0,A1=18,72; WW=3.4
def facing(dx,dy):
    # 1 when the surface normal points to the upper left, -1 lower right
    n=math.hypot(dx,dy) or 1
    return (-dx-dy)/(n*math.sqrt(2))
def rim_d(x,y):
    dx,dy=x-CX,y-CY
    q=math.hypot(dx/RX,dy/RY)
    th=math.atan2(dy,dx)
    rdir=1/math.hypot(math.cos(th)/RX,math.sin(th)/RY)
    return (1-q)*rdir,dx,dy
def speaker(x,y,P):
    d,dx,dy=rim_d(x,y)
    if d>=0:
        f=facing(dx,dy)
        if d<P['ol']: return lerp(hexc('#303030'),hexc('#5e5e5e'),(f+1)/2)+(255,)
        if d<P['fr']: return lerp(hexc('#808080'),hexc('#f6f6f6'),(f+1)/2)+(255,)
        if d<P['sl']: return hexc('#6c6c6c')+(255,)
        if d<P['su']: return lerp(hexc('#b4b4b4'),hexc('#767676'),(f+1)/2)+(255,)
        # cone
        ex,ey=x-AX,y-AY
        r=math.hypot(ex,ey)
        if r<P['cap']:
            if r>P['cap']-P['capol']: return hexc('#7a7a7a')+(255,)
            t=math.hypot(ex+1.4,ey+1.4)/(P['cap']*1.6)
            return lerp(hexc('#ffffff'),hexc('#a8a8a8'),t)+(255,)
        fc=facing(ex,ey)
        base=lerp(hexc('#e4e4e4'),hexc('#a2a2a2'),(fc+1)/2)
        # shadow below-left of the cap
        sx,sy=ex+1.2,ey-2.6
        if math.hypot(sx*0.9,sy)<P['cap']+2.2 and ey>0:
            base=lerp(base,hexc('#7e7e98'),0.75)
        return base+(255,)
    # magnet
    mx,my=(x-MX)/MRX,(y-MY)/MRY
    mq=math.hypot(mx,my)
    if mq<=1:
        md=(1-mq)*min(MRX,MRY)
        if md<P['mol']: return hexc('#3a3a4e')+(255,)
        if math.hypot(x-(MX-1.6),y-(MY-2.0))<P['vent']: return hexc('#4a4a5e')+(255,)
        t=math.hypot(x-(MX-2.2),y-(MY-3.2))/(MRY*1.3)
        return lerp(hexc('#eeeef8'),hexc('#66667e'),t)+(255,)
    return None
def waves(x,y,P):
    dx,dy=x-WC[0],y-WC[1]
    r=math.hypot(dx,dy); a=math.degrees(math.atan2(dy,dx))
    for R in P['radii']:
        w=P['ww']
        # round caps: distance to the arc as a curve segment
        if A0<=a<=A1: dist=abs(r-R)
        else:
            best=1e9
            for aa in (A0,A1):
                px,py=WC[0]+R*math.cos(math.radians(aa)),WC[1]+R*math.sin(math.radians(aa))
                best=min(best,math.hypot(x-px,y-py))
            dist=best
        if dist<=w/2:
            if P['wol'] and dist>w/2-P['wol']: return hexc('#0c2f78')+(255,)
            t=(r-R+w/2)/w
            if not P['wol']: return hexc('#1c58cc')+(255,)
            return lerp(hexc('#8cc0ff'),hexc('#2a6ae6'),t)+(255,)
    return None
def render(N,P,ss=8):
    s=48.0/N
    img=[]
    for py in range(N):
        row=[]
        for px in range(N):
            acc=[0,0,0,0]
            for j in range(ss):
                for i in range(ss):
                    x=(px+(i+0.5)/ss)*s; y=(py+(j+0.5)/ss)*s
                    c=waves(x,y,P) or speaker(x,y,P)
                    if c:
                        acc[0]+=c[0];acc[1]+=c[1];acc[2]+=c[2];acc[3]+=1
            n=ss*ss
            if acc[3]==0: row.append((0,0,0,0))
            else: row.append((round(acc[0]/acc[3]),round(acc[1]/acc[3]),round(acc[2]/acc[3]),round(255*acc[3]/n)))
        img.append(row)
    return img
def write_pam(img,path):
    N=len(img)
    with open(path,'wb') as f:
        f.write(b'P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n'%(N,N))
        for row in img:
            for c in row: f.write(bytes(c))
if __name__=='__main__':
    N=int(sys.argv[1])
    k=48.0/N  # one pixel in 48 units
    P=dict(ol=1.3*k,fr=1.3*k+2.0,sl=1.3*k+2.0+0.9*k,su=1.3*k+2.0+0.9*k+2.0,cap=3.6,capol=0.9*k,mol=1.3*k,vent=1.0 if N>=48 else 0,
           radii=RADII,ww=max(WW,2.0*k),wol=0.9*k)
    if N==32:
        P.update(radii=(17.25,22.5,27.75),ww=3.0,wol=0)
    write_pam(render(N,P),sys.argv[2])
