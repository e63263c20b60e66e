-- Hint: golden motes rise out of the hinted object while rings swell from
-- its centre (a child effect); emits for under a second, then ends once the
-- last mote has faded.

SetTexture("mote")
SetBlendMode(kBlendAdditiveAlpha)

pVelocity = Allocate(2)
pAge = Allocate(1)
pLife = Allocate(1)
SetNumParticles(96)

pPosition:Init(dLocus + f2dRadius(fRange(4, 20)))
pVelocity:Init(f2dRadius(fRange(10, 40)) + Vec2(0, -30))
pLife:Init(fRange(0.7, 1.3))
pScale:Init(fRange(0.35, 0.8))

pAge:Anim(pAge + fTimeScale(1))
pPosition:Anim(pPosition + fTimeScale(pVelocity))
pColor:Anim(fAlpha(Color(1, 0.82, 0.4, 1), fFade(pAge / pLife, 0, 0.15, 0.75, 0.85, 0)))
Anim(fExpire(fLess(pLife, pAge)))

CreateFx({spec = "hintring.lua"})

local rate = NewParticleGenerator()
local emitting = NewTimeout(GUI_Slider(0.9))

function Update(seconds)
  if not emitting(seconds) then
    CreateParticles(rate(GUI_Slider(70), seconds * 1000))
  elseif GetParticleCount() == 0 then
    Done()
  end
end
