-- Free hint: pale blue motes spiral out of the hinted spot, widening as
-- they climb, and fade.

SetTexture("mote")
SetBlendMode(kBlendAdditiveAlpha)

pAge = Allocate(1)
pLife = Allocate(1)
pSpin = Allocate(1)
pRadius = Allocate(1)
SetNumParticles(120)

pSpin:Init(fRange(0, 6.2832))
pRadius:Init(fRange(2, 6))
pLife:Init(fRange(0.8, 1.4))
pScale:Init(fRange(0.35, 0.8))
pPosition:Init(dLocus)
pColor:Init(Color(0.6, 0.85, 1, 0))

pAge:Anim(pAge + fTimeScale(1))
pRadius:Anim(pRadius + fTimeScale(40))
pSpin:Anim(pSpin + fTimeScale(5))
pPosition:Anim(dLocus + f2dRotation(pSpin) * pRadius + Vec2(0, -20) * pAge)
pColor:Anim(fAlpha(Color(0.6, 0.85, 1, 1), fFade(pAge / pLife, 0, 0.1, 1, 0.9, 0)))
Anim(fExpire(fLess(pLife, pAge)))

local rate = NewParticleGenerator()
local emitting = NewTimeout(0.8)

function Update(seconds)
  if not emitting(seconds) then
    CreateParticles(rate(110, seconds * 1000))
  elseif GetParticleCount() == 0 then
    Done()
  end
end
